#include "core/descriptors.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Calls move(data, size) until every byte has gone: 0, or the errno of the
// call that failed (EIO for one that moved nothing).
template <class TByte, class TMove> int MoveAll(TByte* data, std::size_t size, TMove move)
{
    while (size > 0) {
        const ssize_t n = move(data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes)
{
    return MoveAll(bytes.data(), bytes.size(),
                   [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

int SendAll(int fd, std::string_view bytes)
{
    return MoveAll(bytes.data(), bytes.size(),
                   [fd](const char* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); });
}

bool ReadExactly(int fd, char* data, std::size_t size)
{
    return MoveAll(data, size, [fd](char* at, std::size_t count) { return ::read(fd, at, count); }) == 0;
}
