// Start-up: the application and its title, the main window, the hidden
// design dialog, and the event loop until the main window closes.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/main_window.h"
#include "design/design_window.h"
#include "viewer/viewer_window.h"

namespace {

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    // Without any display Qt would abort; say what to do instead.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        const char* program = argc > 0 ? argv[0] : "zelvar";
        std::fprintf(stderr,
                     "Zelvar needs a display to show its window, and none is set "
                     "(DISPLAY and WAYLAND_DISPLAY are empty).\n"
                     "Run it on a virtual display:   xvfb-run %s\n"
                     "or without any display:        QT_QPA_PLATFORM=offscreen %s\n",
                     program, program);
        return 1;
    }

    QApplication app(argc, argv);
    // Also the display name, so error boxes and the task bar show it; window
    // captions stay the windows' own.
    QApplication::setApplicationName(QLatin1String(ApplicationTitle));

    TForm1 form1;
    InstallWindow(&form1);
    TForm2 form2;
    form1.SetDesignWindow(&form2);
    form1.show();

    // zelvar --screenshot FILE: press Plot on the default circuit, save the
    // window's client area and quit (the picture of the documentation).
    const QStringList arguments = QApplication::arguments();
    const qsizetype shot = arguments.indexOf(QStringLiteral("--screenshot"));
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
            const bool saved = form1.grab().save(file);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    // zelvar --viewer-screenshot FILE: the waveform viewer on the default
    // circuit, zoomed into the VC3 peak with both cursors placed, saved as
    // FILE; then quit (the viewer's picture of the documentation).
    const qsizetype viewerShot = arguments.indexOf(QStringLiteral("--viewer-screenshot"));
    if (viewerShot >= 0) {
        if (viewerShot + 1 >= arguments.size()) {
            std::fprintf(stderr, "zelvar: --viewer-screenshot needs a file name\n");
            return 2;
        }
        const QString file = arguments[viewerShot + 1];
        QTimer::singleShot(0, &form1, [&form1, file] {
            QCoreApplication::processEvents();
            TViewerWindow* viewer = form1.ShowViewer();
            if (viewer->Model() == nullptr) {
                QCoreApplication::exit(1);
                return;
            }
            const Extended peak = viewer->Model()->PeakTime;
            viewer->SetTimeRange(peak - 1.2e-6L, peak + 0.8e-6L);
            viewer->PlaceCursor(0, peak - 0.75e-6L);
            viewer->PlaceCursor(1, peak);
            QCoreApplication::processEvents();
            const bool saved = viewer->grab().save(file);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
