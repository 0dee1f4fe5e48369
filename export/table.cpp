#include "export/table.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"

namespace {

constexpr const char* TableName = "kovrin.tab";
constexpr int FieldWidth = 23;
constexpr int RowLength = 7 * (FieldWidth + 1) + 2;

// The error box's text for the error of a failed open, write or close.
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

[[noreturn]] void RaiseFileFault(int error) { throw TFileFault(FileFaultMessage(error)); }

// The open table file. A failure or an arithmetic fault that ends the export
// midway closes it on the way out; the normal end closes it with a check.
class TTableFile {
public:
    TTableFile()
    {
        do
            fd_ = ::open(TableName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            RaiseFileFault(errno);
    }
    TTableFile(const TTableFile&) = delete;
    TTableFile& operator=(const TTableFile&) = delete;
    ~TTableFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                RaiseFileFault(errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void Close()
    {
        int fd = fd_;
        fd_ = -1;
        // The descriptor is released even when close reports an error, so it
        // is not retried.
        if (::close(fd) != 0)
            RaiseFileFault(errno);
    }

private:
    int fd_ = -1;
};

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

void WriteTable()
{
    TTableFile file;
    file.Write("t vc1 vc2 vc3 il1 il2 il3\r\n");
    char row[RowLength];
    ForEachTableTime([&](Extended t) {
        char* at = PutField(row, t);
        for (int a = 1; a <= 6; ++a)
            at = PutField(at, EvalOutput(a, t));
        at[0] = '\r';
        at[1] = '\n';
        file.Write(std::string_view(row, RowLength));
    });
    file.Close();
    AddLine("Table written in file kovrin.tab");
}
