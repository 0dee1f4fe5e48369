#include "core/file_replace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptors.h"

namespace {

// The folder part of path with its slash ("" for a bare name), so that the
// temporary file lies on the same file system and the rename is atomic.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view contents)
{
    if (path.empty() || path.back() == '/')
        return path.empty() ? ENOENT : EISDIR;

    // The target's own bits when it is a regular file; a link is not followed.
    struct stat old {};
    const bool regular = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (regular && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    const mode_t mode = regular ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());

    std::string temporary = FolderOf(path) + "." + BaseOf(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;

    int error = WriteAll(fd, contents);
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // close reports a failed delayed write (on NFS, for one); the descriptor
    // is released either way.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

int WriteNamedFile(const std::string& path, std::string_view contents)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        int fd;
        do
            fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
        int error = WriteAll(fd, contents);
        if (::close(fd) != 0 && error == 0)
            error = errno;
        return error;
    }
    // Replace what the links lead to, so that they keep pointing at the file.
    // A link to nothing yet gets its file created where it points.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::string resolved = path;
        for (int hops = 0; hops < 40; ++hops) {
            if (::lstat(resolved.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
                return ReplaceFile(resolved, contents);
            char buffer[PATH_MAX];
            const ssize_t n = ::readlink(resolved.c_str(), buffer, sizeof buffer - 1);
            if (n < 0)
                return errno;
            std::string next(buffer, static_cast<std::size_t>(n));
            resolved = next.front() == '/' ? next : FolderOf(resolved) + next;
        }
        return ELOOP;
    }
    return ReplaceFile(path, contents);
}

void TreatFileSizeLimitAsWriteError() { std::signal(SIGXFSZ, SIG_IGN); }
