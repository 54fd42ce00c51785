#include "Help/HelpSchemeHandler.h"
#include "Model/SiteModel.h"
#include "Support/TestScreens.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // ctest runs the tests of this program side by side, one process each:
    // every process gets a home of its own, so settings, backups and the
    // desktop trash (all below the test-mode home) never meet.
    QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen, the first screen is the platform's usual one; beside it a
    // laptop's and a desktop's, for tests of where windows go.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && home.isValid()) {
        const QString config = home.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)
            && file.write(Ravelsund::Testing::TestScreens::offscreenConfiguration()) > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        }
    }
    // The web views of the help window and the preview share the
    // application's OpenGL context; the help scheme is known before the
    // application is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Ravelsund::HelpSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the application does when it ends: work a test's window launched
    // (a reload, a scan) is stopped and awaited while the application still
    // exists, so none of it finishes against a destroyed one.
    Ravelsund::SiteModel::stopAllWork();
    Ravelsund::SiteModel::finishRunningTasks(std::chrono::seconds(10));
    return result;
}
