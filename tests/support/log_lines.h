// Lines of a fixture file and of the log, for comparing the two line by line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// The lines of a text file, without their line ends (LF or CR LF).
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The log as it shows: an entry holding a carriage return and line feed is two lines.
inline std::vector<std::string> ShownLines(const std::vector<std::string>& entries)
{
    std::vector<std::string> lines;
    for (const std::string& entry : entries) {
        std::size_t start = 0;
        for (std::size_t brk; (brk = entry.find("\r\n", start)) != std::string::npos; start = brk + 2)
            lines.push_back(entry.substr(start, brk - start));
        lines.push_back(entry.substr(start));
    }
    return lines;
}
