// The main of the window and zelvar-cli suites: one QApplication for the
// whole process, on whatever platform QT_QPA_PLATFORM names (offscreen under
// CTest), in the locale of the environment as Qt's application object sets
// it, with the settings that windows remember in a folder of its own, never
// the user's.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/shell/window_port.h"
#include "tests/support/test_locale.h"

int main(int argc, char** argv)
{
    TakeEnvironmentArguments(argc, argv);
    // CTest lists the tests by running this program without the tests'
    // environment, so choose offscreen also when nothing is named.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle);
    if (!TakeEnvironmentLocale())
        return 1;
    const QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
