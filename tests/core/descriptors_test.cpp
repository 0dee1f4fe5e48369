#include "core/descriptors.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// More than a socket's buffer takes at once, so that the writes come back short.
const std::string Large(std::size_t(4) << 20, 'z');

TEST(Descriptors, WhatIsSentWholeIsReadWholeAndTheEndSaysSo)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pair[0]);
        _exit(SendAll(pair[1], Large) == 0 && WriteAll(pair[1], "end") == 0 ? 0 : 1);
    }
    close(pair[1]);
    std::string got(Large.size() + 3, '\0');
    EXPECT_TRUE(ReadExactly(pair[0], got.data(), got.size()));
    EXPECT_EQ(got, Large + "end");
    char more = 0;
    EXPECT_FALSE(ReadExactly(pair[0], &more, 1));  // the writer has gone
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(pair[0]);
}

// A peer that has gone is an error to report, not a SIGPIPE that ends the sender.
TEST(Descriptors, SendingToAGonePeerIsEpipe)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    close(pair[0]);
    EXPECT_EQ(SendAll(pair[1], "lost"), EPIPE);
    close(pair[1]);
}

}  // namespace
