#include "App/RavelsundDuvadidApp.h"

#include "Window/MainWindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Ravelsund {

int RavelsundDuvadidApp::run(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelsund"));
    QApplication::setOrganizationName(QStringLiteral("Ravelsund"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ravelsund CMS (Beta)"));

    // The user interface is German; Qt's standard buttons follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    MainWindow window;
    window.show();
    return app.exec();
}

} // namespace Ravelsund
