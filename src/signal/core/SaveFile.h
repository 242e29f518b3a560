#pragma once
// Saving a file so that a failure never leaves a damaged target: every file the
// program writes goes through here. The bytes go to a temporary file in the
// target's folder (".name.XXXXXX"); every write, the sync and the close are
// checked, and only then is the temporary file renamed over the target, taking
// the permissions the old target had (a new file gets 0666 less the umask). On
// any failure the temporary file is removed and the old target stays as it was.
//
// A target that exists and is not a regular file (a device, a FIFO, a folder, a
// symbolic link) is refused before anything is written: renaming over it would
// replace it instead of writing to it.
//
// Errors are the reason alone ("not a regular file", or the system's text for
// errno, e.g. "No space left on device"); callers put it in their own message.
//
//     if (auto r = sig::SaveFile("/data/a.png", bytes); !r) show("Unable to write ...: " + r.error());
//
// Streaming writers use FileSave: Open, Write as often as needed (WriteAt
// rewrites what was written, e.g. a header whose sizes are known last), Commit.
// A FileSave destroyed without Commit drops its temporary file.

#include "common/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lirra::sig {

class FileSave {
public:
    FileSave() = default;
    ~FileSave();
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;

    // Refuses a target that is not a regular file; creates the temporary file.
    Result<void> Open(const std::string& target);
    Result<void> Write(const void* data, size_t n);
    Result<void> WriteAt(int64_t offset, const void* data, size_t n);
    // Syncs, closes and renames over the target; the first failure of any step
    // (including an earlier Write) is the answer, and the temporary file is gone.
    Result<void> Commit();
    // Drops the temporary file; the target is untouched.
    void Abort();

    bool isOpen() const { return fd_ >= 0; }

private:
    Error failed(int err);

    std::string target_, temp_;
    int fd_ = -1;
    std::string error_;   // the first failure, kept for Commit
};

// The whole of bytes as the new content of target, through a FileSave.
Result<void> SaveFile(const std::string& target, std::string_view bytes);

// For a file a library writes itself, under a temporary name in the target's
// folder: syncs it and renames it over target with the same checks as a
// FileSave; on failure it is removed and the target left as it was.
Result<void> ReplaceWith(const std::string& written, const std::string& target);

// Why target may not be written, or "" when it is a regular file or does not exist.
std::string NotRegularFileReason(const std::string& target);

} // namespace lirra::sig
