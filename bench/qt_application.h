// The benchmarks' one Qt application. The shared main of the benchmark
// library makes none, so the first benchmark that needs one makes it, on the
// offscreen platform unless another is set. It is a QApplication whichever
// benchmark comes first: the window benchmarks create widgets, which a mere
// QGuiApplication made by a picture benchmark would not allow. What windows
// remember between sessions goes to a folder of its own, never the user's.
#pragma once

#include <cstdlib>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

// It lives until the process ends.
inline void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zelvar_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    static const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}
