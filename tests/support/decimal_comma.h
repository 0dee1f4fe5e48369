// A locale whose decimal separator is a comma (de_DE.UTF-8), as a user's
// environment may give it: the system's own when it is installed, otherwise
// compiled by localedef into a temporary folder that LOCPATH then names.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

// The locale's name, with LOCPATH set for this process and its children when
// the locale had to be compiled; empty when none can be had (no locale
// sources: Debian's locales package). `folder` receives the compiled locale.
inline std::string DecimalCommaLocale(const std::filesystem::path& folder)
{
    const std::string name = "de_DE.UTF-8";
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    auto usable = [&] {
        const bool set = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
        const bool comma = set && std::localeconv()->decimal_point == std::string(",");
        std::setlocale(LC_NUMERIC, saved.c_str());
        return comma;
    };
    if (usable())
        return name;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / name).string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1)
        return {};
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (usable())
        return name;
    ::unsetenv("LOCPATH");
    return {};
}
