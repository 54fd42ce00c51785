#include "App/RavelsundDuvadidApp.h"

#include "Settings/AppSettings.h"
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
    prepareApplication();

    RavelsundDuvadidApp ravelsund;
    ravelsund.newMainWindow();
    return app.exec();
}

void RavelsundDuvadidApp::prepareApplication()
{
    // The user interface is German; Qt's standard buttons follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto *qtTranslator = new QTranslator(qApp);
    if (qtTranslator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslator);
    AppSettings::applyAppearance();
}

RavelsundDuvadidApp::RavelsundDuvadidApp() = default;

RavelsundDuvadidApp::~RavelsundDuvadidApp()
{
    for (const QPointer<MainWindow> &window : m_windows)
        delete window.data();
}

MainWindow *RavelsundDuvadidApp::newMainWindow()
{
    auto *window = new MainWindow;
    m_windows.emplace_back(window);
    connect(window, &MainWindow::newWindowRequested, this, &RavelsundDuvadidApp::newMainWindow);
    connect(window, &MainWindow::quitRequested, qApp, &QApplication::closeAllWindows);
    window->show();
    return window;
}

std::vector<MainWindow *> RavelsundDuvadidApp::mainWindows() const
{
    std::vector<MainWindow *> windows;
    for (const QPointer<MainWindow> &window : m_windows)
        if (window)
            windows.push_back(window.data());
    return windows;
}

} // namespace Ravelsund
