// The environment and locale of a test process. Each suite takes the locale
// of its environment as the programs do (Qt's application object calls
// setlocale with it), and the whole suite runs a second time under a
// decimal-comma locale (tests/CMakeLists.txt), in which every number written
// or read for a machine must come out the same.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Takes the arguments --environment=NAME=VALUE out of argv and sets each
// variable for the process and the programs it starts (an empty VALUE
// unsets it): the German run's environment, which CTest cannot give a
// GoogleTest suite as properties.
inline void TakeEnvironmentArguments(int& argc, char** argv)
{
    constexpr const char* Prefix = "--environment=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], Prefix, std::strlen(Prefix)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string setting = argv[i] + std::strlen(Prefix);
        const std::size_t equals = setting.find('=');
        const std::string name = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : setting.substr(equals + 1);
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    argc = kept;
    argv[argc] = nullptr;
}

// Sets the C library's locale from the environment (again, where Qt's
// application object has). When ZELVAR_TEST_DECIMAL_COMMA is set (the
// German run), a locale that does not write a decimal comma means that the
// run would test nothing: false, with the reason on standard error.
inline bool TakeEnvironmentLocale()
{
    std::setlocale(LC_ALL, "");
    if (std::getenv("ZELVAR_TEST_DECIMAL_COMMA") == nullptr)
        return true;
    if (std::strcmp(std::localeconv()->decimal_point, ",") == 0)
        return true;
    const char* path = std::getenv("LOCPATH");
    std::fprintf(stderr, "The decimal-comma run has no decimal comma: LC_NUMERIC is %s (LOCPATH=%s).\n",
                 std::setlocale(LC_NUMERIC, nullptr), path != nullptr ? path : "");
    return false;
}
