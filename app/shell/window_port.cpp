/*
 * Sends log lines and handler failures to one installed window shared by all threads, unless a
 * thread diverts its own lines into a vector.
 */
#include "app/shell/window_port.h"

#include "core/extended.h"

namespace {
TWindowPort* InstalledWindow = nullptr;
thread_local constinit std::vector<std::string>* CapturedLines = nullptr;
}  // namespace

TWindowPort* InstallWindow(TWindowPort* window)
{
    TWindowPort* previous = InstalledWindow;
    InstalledWindow = window;
    return previous;
}

TWindowPort& MainWindow()
{
    if (InstalledWindow == nullptr)
        throw std::logic_error("no main window installed");
    return *InstalledWindow;
}

void AddLine(std::string_view text)
{
    // A capturing thread needs no installed window; without capture, MainWindow throws when there
    // is none.
    if (CapturedLines != nullptr)
        CapturedLines->emplace_back(text);
    else
        MainWindow().AppendLog(text);
}

void CaptureLog(std::vector<std::string>* lines) { CapturedLines = lines; }

void RunHandler(const std::function<void()>& handler)
{
    // Exceptions other than TFault, such as MainWindow's logic_error, pass on to the caller.
    try {
        handler();
    } catch (const TFault& fault) {
        MainWindow().ShowErrorBox(fault.what());
    }
}
