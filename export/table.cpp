#include "export/table.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "core/file_replace.h"

namespace {

constexpr const char* TableName = "kovrin.tab";
constexpr int FieldWidth = 23;
constexpr int RowLength = 7 * (FieldWidth + 1) + 2;

// The error box's text for the error of a failed write of the file.
std::string FileFaultMessage(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return "File access denied.";
    case EMFILE:
    case ENFILE:
        return "Too many open files.";
    case ENAMETOOLONG:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EINVAL:
        return "Invalid filename.";
    case ENOSPC:
    case EDQUOT:
        // A full disk, reported with the code that users of the tool know for it.
        return "I/O error 112.";
    default:
        return "I/O error " + std::to_string(error) + ".";
    }
}

// Appends the 23-character text of x and its blank to a row.
char* PutField(char* at, Extended x)
{
    std::string text = FormatDefault(x);
    std::memcpy(at, text.data(), FieldWidth);
    at[FieldWidth] = ' ';
    return at + FieldWidth + 1;
}

}  // namespace

void Button2Click()
{
    ReadInputs();
    AddLine("");
    State.Verbose = true;
    BuildModel();
    WriteTable();
}

// The table is made whole in memory and then replaces kovrin.tab at once:
// a failure (a full disk, an arithmetic fault in a row) leaves the old file
// as it was, a symbolic link or FIFO at the name is replaced rather than
// written through, and two exports at once leave one whole table.
void WriteTable()
{
    std::string table = "t vc1 vc2 vc3 il1 il2 il3\r\n";
    table.reserve(table.size() + static_cast<std::size_t>(State.Points) * RowLength);
    char row[RowLength];
    ForEachSampleTime(SampleStep(), [&](std::int32_t, Extended t) {
        char* at = PutField(row, t);
        for (int a = 1; a <= 6; ++a)
            at = PutField(at, EvalOutput(a, t));
        at[0] = '\r';
        at[1] = '\n';
        table.append(row, RowLength);
    });
    if (const int error = ReplaceFile(TableName, table); error != 0)
        throw TFileFault(FileFaultMessage(error));
    AddLine("Table written in file kovrin.tab");
}
