#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // ctest runs the tests of this program side by side, one process each:
    // every process gets a home of its own, so the desktop trash (below the
    // test-mode home, on the disk of the tests' temporary folders) never
    // meets another's, and none is left in the folder the tests ran from.
    QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    // Every process keeps its settings in a folder of its own, so a test
    // that changes a setting never reaches another one.
    QTemporaryDir settings;
    if (settings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
