#pragma once
// Errors are values: a Result holds either a value or the message text the
// user sees. Used by every layer, so it depends on the standard library only.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lirra {

struct Error {
    std::string message;   // UTF-8, shown to the user as it stands
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error e) : v_(std::move(e)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<1>(v_).message; }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error e) : e_(std::move(e)) {}
    bool ok() const { return !e_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return e_->message; }

private:
    std::optional<Error> e_;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

} // namespace lirra
