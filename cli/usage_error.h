// A malformed command line of zelvar-cli: the message says what is wrong; the
// tool prints it with a hint at --help and ends with status 2.
#pragma once

#include <QString>

struct TUsageError {
    QString Message;
};
