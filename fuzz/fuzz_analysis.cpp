// The whole analysis of the main window's handlers from arbitrary edit-box
// texts: Plot (ReadInputs, BuildModel, PlotCurves on a recording canvas,
// ReportPeak), Save table (into a temporary folder), the design's Apply and
// the paint it leads to, and a short optimizer run.
//
// Input: newline-separated fields, the twenty main-window texts in TEditBox
// order, then the six design texts, then one field of control bytes:
// criterion, Update ticked, two bytes of element selection, whether to run
// the optimizer. Missing fields keep their default texts, so small mutations
// of the default circuit stay near real circuits.
//
// The only outcomes allowed for a handler are success, one of the three
// arithmetic faults and the two expansion failures. Any other exception, a
// crash, a sanitizer report or a hang (libFuzzer's -timeout) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/headless_window.h"
#include "design/design.h"
#include "export/table.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "plot/recording_canvas.h"

namespace {

char Folder[] = "/tmp/zelvar-fuzz-XXXXXX";

[[noreturn]] void Finding(const char* handler, const std::string& what)
{
    std::fprintf(stderr, "%s ended with an outcome that is not allowed: %s\n", handler, what.c_str());
    std::abort();
}

// The table goes to the current directory: the temporary folder while the
// handler runs, the fuzzer's own directory (corpus, artifacts) otherwise.
void SaveTableInFolder()
{
    int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || chdir(Folder) != 0)
        Finding("Button2Click", "cannot enter the temporary folder");
    struct TReturn {
        int Fd;
        ~TReturn()
        {
            if (fchdir(Fd) != 0)
                std::abort();
            close(Fd);
        }
    } ret{back};
    Button2Click();
}

void RemoveFolder()
{
    std::string table = std::string(Folder) + "/kovrin.tab";
    unlink(table.c_str());
    rmdir(Folder);
}

// Runs one handler as the event loop would, allowing only the outcomes that a
// handler may have: success, an arithmetic fault, or one of the two expansion
// failures.
void RunChecked(const char* name, void (*handler)())
{
    try {
        handler();
    } catch (const TArithmeticFault&) {
    } catch (const TExpansionFailure& failure) {
        std::string_view what = failure.what();
        if (what != "Please use another interpolation radius." && what != "Singular system of equations.")
            Finding(name, "expansion failure \"" + std::string(what) + "\"");
    } catch (const std::exception& other) {
        Finding(name, other.what());
    } catch (...) {
        Finding(name, "an exception of unknown type");
    }
}

THeadlessWindow* Window = nullptr;

// A run bounded whatever the texts: two tolerance levels of at most four
// tries each, and Stop pressed at the first acceptance.
void RunShortOptimization()
{
    Window->Text(TEditBox::Etol1) = "0.1";
    Window->Text(TEditBox::Etol2) = "0.01";
    Window->Text(TEditBox::Etentativas) = "3";
    Window->PendingEvents.assign(1, BstopClick);
    BoptimizeClick();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (mkdtemp(Folder) == nullptr) {
        std::perror("fuzz_analysis: temporary folder");
        std::exit(1);
    }
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    THeadlessWindow window;
    TRecordingCanvas canvas;
    window.Canvas = &canvas;
    std::string control;
    for (int field = 0; field <= EditBoxCount + DesignBoxCount && !input.empty(); ++field) {
        std::size_t end = input.find('\n');
        std::string_view text = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (field < EditBoxCount)
            window.EditTexts[field] = text;
        else if (field < EditBoxCount + DesignBoxCount)
            window.DesignTexts[field - EditBoxCount] = text;
        else
            control = text;
    }
    control.resize(5, '\0');
    window.Criterion = static_cast<unsigned char>(control[0]) % 4;
    window.Update = (control[1] & 1) == 0;
    unsigned selection = static_cast<unsigned char>(control[2]) | static_cast<unsigned char>(control[3]) << 8;
    for (int i = 0; i < ElementCount; ++i)
        window.Selected[i] = (selection >> i & 1) != 0;

    State = TAnalysisState{};
    InstallWindow(&window);
    Window = &window;

    RunChecked("BplotClick", BplotClick);
    RunChecked("Button2Click", SaveTableInFolder);
    RunChecked("BapplyClick", BapplyClick);
    // The paint that an applied design asks for, as the event loop would run it.
    if (window.InvalidateCount > 0)
        RunChecked("PaintBox1Paint", PaintBox1Paint);
    if ((control[4] & 1) != 0)
        RunChecked("BoptimizeClick", RunShortOptimization);

    InstallWindow(nullptr);
    Window = nullptr;
    return 0;
}
