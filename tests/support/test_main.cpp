// The main of the GoogleTest suites without Qt: the environment and its
// locale, then the tests.
#include <gtest/gtest.h>

#include "tests/support/test_locale.h"

int main(int argc, char** argv)
{
    TakeEnvironmentArguments(argc, argv);
    if (!TakeEnvironmentLocale())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
