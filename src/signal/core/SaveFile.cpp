/*
 * Implements the temporary-file save: Open builds a hidden name beside the target and creates it
 * with mkostemp, Write and WriteAt fill it, and Commit syncs, closes and renames it. The first
 * failure is stored in error_, and every later Write, WriteAt or Commit answers with that stored
 * text instead of a new one. fd_ and temp_ record what Abort has to undo; Commit and Abort leave
 * both empty.
 */
#include "signal/core/SaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lirra::sig {

namespace {

constexpr const char* kNotRegular = "not a regular file";

// "a" gives ".", "/a" gives "/", "/d/a" gives "/d".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the old target's permission bits, including set-id and sticky bits; otherwise reads the
// umask by setting it and restoring it, so umask 022 yields 0644.
mode_t newFileMode(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string NotRegularFileReason(const std::string& target)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link is refused even when it points to a regular
    // file; a missing path is allowed, and other lookup errors are reported.
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    return S_ISREG(st.st_mode) ? std::string() : kNotRegular;
}

FileSave::~FileSave()
{
    Abort();
}

Error FileSave::failed(int err)
{
    // Keeps the first reason: a Write that hit ENOSPC makes a later Commit report "No space left
    // on device", not EBADF.
    if (error_.empty())
        error_ = std::strerror(err);
    return Error{error_};
}

Result<void> FileSave::Open(const std::string& target)
{
    // Reopening drops any temporary file from an earlier Open.
    Abort();
    error_.clear();
    target_ = target;
    if (target.empty() || target.back() == '/')
        return fail(error_ = std::strerror(EISDIR));
    if (std::string why = NotRegularFileReason(target); !why.empty())
        return fail(error_ = why);
    const std::string folder = folderOf(target);
    // A root folder becomes "" to avoid a double slash: "/data/a.png" gives "/data/.a.png.XXXXXX",
    // "a.png" gives "./.a.png.XXXXXX".
    std::string tmpl = (folder == "/" ? "" : folder) + "/." + nameOf(target) + ".XXXXXX";
    // mkostemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return failed(errno);
    temp_ = name.data();
    if (::fchmod(fd_, newFileMode(target)) != 0) {
        // errno is saved first because Abort's close and unlink may change it.
        const int err = errno;
        Abort();
        return failed(err);
    }
    return {};
}

Result<void> FileSave::Write(const void* data, size_t n)
{
    if (fd_ < 0 || !error_.empty())
        return failed(EBADF);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        // An interrupted write is retried; a write of zero bytes is taken as a full device.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return failed(w < 0 ? errno : ENOSPC);
        p += w;
        n -= static_cast<size_t>(w);
    }
    return {};
}

Result<void> FileSave::WriteAt(int64_t offset, const void* data, size_t n)
{
    if (fd_ < 0 || !error_.empty())
        return failed(EBADF);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // pwrite leaves the file offset alone, so a later Write still appends after the last
        // Write.
        const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return failed(w < 0 ? errno : ENOSPC);
        p += w;
        offset += w;
        n -= static_cast<size_t>(w);
    }
    return {};
}

Result<void> FileSave::Commit()
{
    if (fd_ < 0 || !error_.empty()) {
        const Error e = failed(EBADF);
        Abort();
        return e;
    }
    // The data is synced before the rename, and a close error counts only when the sync succeeded.
    int err = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && !err)
        err = errno;
    fd_ = -1;
    std::string why;
    if (!err)
        why = NotRegularFileReason(target_);  // the target may have become something else since Open
    if (!err && why.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0)
        err = errno;
    if (err || !why.empty()) {
        error_ = why.empty() ? std::strerror(err) : why;
        Abort();
        return Error{error_};
    }
    // Cleared so the destructor's Abort finds nothing to unlink.
    temp_.clear();
    return {};
}

void FileSave::Abort()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

Result<void> SaveFile(const std::string& target, std::string_view bytes)
{
    FileSave f;
    if (auto r = f.Open(target); !r)
        return r;
    if (auto r = f.Write(bytes.data(), bytes.size()); !r)
        return r;
    return f.Commit();
}

Result<void> ReplaceWith(const std::string& written, const std::string& target)
{
    std::string why = NotRegularFileReason(target);
    if (why.empty()) {
        // The file is opened only to sync it; any refusal or error removes written instead of
        // renaming it.
        const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
        int err = fd < 0 ? errno : 0;
        if (fd >= 0 && ::fsync(fd) != 0)
            err = errno;
        if (fd >= 0 && ::close(fd) != 0 && !err)
            err = errno;
        if (!err && std::rename(written.c_str(), target.c_str()) != 0)
            err = errno;
        if (err)
            why = std::strerror(err);
    }
    if (!why.empty()) {
        ::unlink(written.c_str());
        return fail(why);
    }
    return {};
}

} // namespace lirra::sig
