// Start-up: the application and its title, the main window, the hidden
// design dialog, and the event loop until the main window closes. --help and
// --version answer before anything needs a display.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/main_window.h"
#include "app/shell/version.h"
#include "app/termination.h"
#include "core/file_replace.h"
#include "core/processors.h"
#include "design/design_window.h"
#include "optimize/optimizer.h"
#include "study_view/window/study_window.h"
#include "viewer/viewer_window.h"

namespace {

constexpr const char* Help = "Usage: zelvar [OPTION]...\n"
                             "Opens the main window of the Zelvar magnifier optimizer on its default circuit,\n"
                             "the lossless design for the mode 1:2:3, with its six waveforms plotted.\n"
                             "\n"
                             "Options:\n"
                             "  --screenshot FILE  presses Plot on the default circuit, saves the window as a\n"
                             "                     PNG picture in FILE and quits; also without a display\n"
                             "                     (QT_QPA_PLATFORM=offscreen)\n"
                             "  --viewer-screenshot FILE\n"
                             "                     opens the waveform viewer zoomed into the VC3 peak with\n"
                             "                     both cursors placed, saves it as a PNG picture in FILE and\n"
                             "                     quits; also without a display\n"
                             "  --study-screenshot FILE\n"
                             "                     opens the study window, runs a sweep of C2 on a lossy\n"
                             "                     circuit, sorts its cases by the energy in C3, picks the\n"
                             "                     best, saves the window as a PNG picture in FILE and\n"
                             "                     quits; also without a display\n"
                             "  -h, --help         displays this help\n"
                             "  -v, --version      displays version information\n"
                             "\n"
                             "The window needs a display (DISPLAY or WAYLAND_DISPLAY). Without one, zelvar-cli\n"
                             "runs the same buttons and prints what the window's log would show. Qt's own\n"
                             "options (-platform, -style, -reverse...) are taken as well.\n";

const char* const NoWindowAdvice = "Run zelvar-cli to press the buttons without a display (zelvar-cli --help),\n"
                                   "or zelvar --screenshot FILE to save the window's picture.\n";

// While the application object is made, Qt and the libraries beneath it
// speak of their setting (the runtime folder, the X server's authorization)
// and, when no platform can be started (a display that does not answer, a
// platform that is not installed), Qt aborts with a core dump and advice to
// reinstall. Standard error goes to /dev/null meanwhile, and Qt's fatal
// message ends the program with one line of its own and status 1.
int SavedError = -1;

void StartupMessage(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;
    ::dup2(SavedError, 2);
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr ? value : "";
    };
    std::fprintf(stderr,
                 "zelvar: no display could be opened (QT_QPA_PLATFORM=%s, DISPLAY=%s, WAYLAND_DISPLAY=%s); run it "
                 "on a virtual display (xvfb-run zelvar) or use zelvar-cli\n",
                 named("QT_QPA_PLATFORM"), named("DISPLAY"), named("WAYLAND_DISPLAY"));
    std::_Exit(1);
}

void BeginQuietStart()
{
    SavedError = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (SavedError < 0 || null < 0)
        return;
    ::dup2(null, 2);
    ::close(null);
    qInstallMessageHandler(StartupMessage);
}

void EndQuietStart()
{
    qInstallMessageHandler(nullptr);
    if (SavedError >= 0) {
        ::dup2(SavedError, 2);
        ::close(SavedError);
    }
}

// Whether the environment variable is set to a text that is not empty.
bool EnvironmentHas(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The optimizer's workers: ZELVAR_JOBS when it is a whole number from 1 (no
// workers) to MaxJobs, otherwise every processor.
int OptimizerJobsFromEnvironment()
{
    const char* value = std::getenv("ZELVAR_JOBS");
    if (value != nullptr && *value != '\0') {
        const char* end = value + std::strlen(value);
        int jobs = 0;
        const std::from_chars_result read = std::from_chars(value, end, jobs);
        if (read.ec == std::errc() && read.ptr == end && jobs >= 1 && jobs <= MaxJobs)
            return jobs;
    }
    return AvailableProcessors();
}

// Prints an answer on standard output; status 1 when it could not be written.
int Answer(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zelvar: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// The answer that --help or --version asks for, if one is asked for (the
// values of the screenshot options are file names, not options).
const char* AskedAnswer(int argc, char** argv)
{
    static const std::string version = "zelvar " ZELVAR_VERSION "\n";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--screenshot" || argument == "--viewer-screenshot" || argument == "--study-screenshot")
            ++i;
        else if (argument == "--help" || argument == "-h")
            return Help;
        else if (argument == "--version" || argument == "-v")
            return version.c_str();
    }
    return nullptr;
}

// A window's picture as a PNG file, whole or not at all.
bool SavePicture(const QPixmap& picture, const QString& file)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "zelvar: cannot make the picture of the window\n");
        return false;
    }
    const int error = WriteNamedFile(QFile::encodeName(file).toStdString(),
                                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (error != 0)
        std::fprintf(stderr, "zelvar: cannot write %s: %s\n", qPrintable(file), std::strerror(error));
    return error == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    TreatFileSizeLimitAsWriteError();
    if (const char* answer = AskedAnswer(argc, argv))
        return Answer(answer);

    // Without any display Qt would abort; say what to do instead.
    if (!EnvironmentHas("DISPLAY") && !EnvironmentHas("WAYLAND_DISPLAY") && !EnvironmentHas("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "Zelvar needs a display to show its window, and none is set "
                     "(DISPLAY and WAYLAND_DISPLAY are empty).\n"
                     "Run it on a virtual display:   xvfb-run zelvar\n%s",
                     NoWindowAdvice);
        return 1;
    }

    BeginQuietStart();
    QApplication app(argc, argv);
    EndQuietStart();
    // Also the display name, so error boxes and the task bar show it; window
    // captions stay the windows' own.
    QApplication::setApplicationName(QLatin1String(ApplicationTitle));
    // Docks and task bars find the menu entry and its icon by these.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvar"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zelvar.svg")));

    const QStringList arguments = QApplication::arguments();
    const qsizetype shot = arguments.indexOf(QStringLiteral("--screenshot"));
    const qsizetype viewerShot = arguments.indexOf(QStringLiteral("--viewer-screenshot"));
    const qsizetype studyShot = arguments.indexOf(QStringLiteral("--study-screenshot"));
    // A platform that shows nothing would run an invisible window for ever.
    const QString platform = QGuiApplication::platformName();
    if (shot < 0 && viewerShot < 0 && studyShot < 0
        && (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        std::fprintf(stderr, "zelvar: the %s platform shows no window.\n%s", qPrintable(platform), NoWindowAdvice);
        return 2;
    }

    // A screenshot is the documentation's picture: it neither takes the
    // places that windows remember between sessions nor changes them.
    std::optional<QTemporaryDir> screenshotSettings;
    if (shot >= 0 || viewerShot >= 0) {
        screenshotSettings.emplace();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, screenshotSettings->path());
    }

    SetOptimizerJobs(OptimizerJobsFromEnvironment());
    TForm1 form1;
    InstallWindow(&form1);
    TForm2 form2;
    form1.SetDesignWindow(&form2);
    const TTerminationWatch termination(form1);
    form1.show();

    // zelvar --screenshot FILE: press Plot on the default circuit, save the
    // window's client area and quit (the picture of the documentation).
    if (shot >= 0) {
        if (shot + 1 >= arguments.size()) {
            std::fprintf(stderr, "zelvar: --screenshot needs a file name\n");
            return 2;
        }
        const QString file = arguments[shot + 1];
        QTimer::singleShot(0, &form1, [&form1, file] {
            form1.findChild<QPushButton*>(QStringLiteral("Bplot"))->click();
            form1.FlushLog();
            QCoreApplication::processEvents();
            QCoreApplication::exit(SavePicture(form1.grab(), file) ? 0 : 1);
        });
    }
    // zelvar --viewer-screenshot FILE: the waveform viewer on the default
    // circuit, zoomed into the VC3 peak with both cursors placed, saved as
    // FILE; then quit (the viewer's picture of the documentation).
    if (viewerShot >= 0) {
        if (viewerShot + 1 >= arguments.size()) {
            std::fprintf(stderr, "zelvar: --viewer-screenshot needs a file name\n");
            return 2;
        }
        const QString file = arguments[viewerShot + 1];
        QTimer::singleShot(0, &form1, [&form1, file] {
            QCoreApplication::processEvents();
            TViewerWindow* viewer = form1.ShowViewer();
            // The same picture on any screen.
            viewer->resize(TViewerWindow::FirstSize);
            if (viewer->Model() == nullptr) {
                QCoreApplication::exit(1);
                return;
            }
            const Extended peak = viewer->Model()->PeakTime;
            viewer->SetTimeRange(peak - 1.2e-6L, peak + 0.8e-6L);
            viewer->PlaceCursor(0, peak - 0.75e-6L);
            viewer->PlaceCursor(1, peak);
            QCoreApplication::processEvents();
            QCoreApplication::exit(SavePicture(viewer->grab(), file) ? 0 : 1);
        });
    }
    // zelvar --study-screenshot FILE: the study window after a sweep of C2 on
    // the lossy circuit of the command line's picture (R1 3, R2 5, R3 2), its
    // cases sorted by the energy in C3 and the best one picked, saved as
    // FILE; then quit (the study window's picture of the documentation).
    if (studyShot >= 0) {
        if (studyShot + 1 >= arguments.size()) {
            std::fprintf(stderr, "zelvar: --study-screenshot needs a file name\n");
            return 2;
        }
        const QString file = arguments[studyShot + 1];
        QTimer::singleShot(0, &form1, [&form1, file] {
            for (const auto& [box, text] :
                 {std::pair{TEditBox::Er1, "3"}, std::pair{TEditBox::Er2, "5"}, std::pair{TEditBox::Er3, "2"}})
                form1.SetEditText(box, text);
            TStudyWindow* study = form1.ShowStudy();
            TStudyForm form;
            form.Yield = "energy_C3_percent>=99";
            study->SetForm(form);
            if (!study->Run()) {
                QCoreApplication::exit(1);
                return;
            }
            while (study->Running())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            study->SortRows(study->Sheet().RecordColumn(RecordEnergyC3), false);
            study->PickRow(0);
            QCoreApplication::processEvents();
            QCoreApplication::exit(study->Whole() && SavePicture(study->grab(), file) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
