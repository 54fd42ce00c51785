#include "App/RavelsundDuvadidApp.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Opening/SiteOpening.h"
#include "Preview/WebEngineWarmUp.h"

#include "Tooling/ChildProcess.h"

#include "App/CommandLine.h"
#include "Components/ComponentLibraryWindow.h"
#include "Platform/BlockedWindowClose.h"
#include "Platform/DialogPresenter.h"
#include "Foundation/ResourceBundle.h"
#include "Help/HelpSchemeHandler.h"
#include "Help/HelpWindow.h"
#include "Model/OpenModels.h"
#include "Model/SiteModel.h"
#include "Platform/Launch.h"
#include "Platform/SingleWindows.h"
#include "Settings/AppSettings.h"
#include "SettingsWindow/SettingsView.h"
#include "Window/MainWindow.h"

#include <QTimer>
#include <QApplication>
#include <QIcon>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace Ravelsund {

int RavelsundDuvadidApp::run(int argc, char **argv)
{
    // --help and --version answer before anything needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments, QDir::currentPath());
    if (commandLine.exits) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), commandLine.outputIsError ? stderr : stdout);
        return commandLine.exitCode;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HelpSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelsund"));
    QApplication::setOrganizationName(QStringLiteral("Ravelsund"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ravelsund CMS (Beta)"));
    // The desktop entry's id; the window class "Ravelsund" matches its
    // StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ravelsund.Ravelsund"));
    const QString icon = ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundDuvadid.bundle")) +
                         QStringLiteral("/org.ravelsund.Ravelsund.svg");
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.ravelsund.Ravelsund"), QIcon(icon)));
    prepareApplication();
    BlockedWindowClose::install();

    RavelsundDuvadidApp ravelsund;
    QObject::connect(&ravelsund, &RavelsundDuvadidApp::quitting, &app, &QApplication::quit, Qt::QueuedConnection);
    ravelsund.newMainWindow(commandLine.folder);
    // The preview's engine starts while the person reads the opened site,
    // not when they first switch the preview on.
    WebEngineWarmUp::schedule([app = QPointer<RavelsundDuvadidApp>(&ravelsund)] {
        if (!app)
            return false;
        for (MainWindow *window : app->mainWindows())
            if (window->model().siteOpening()->info())
                return false;
        return true;
    });
    const int result = app.exec();
    finishWork(std::chrono::seconds(5));
    return result;
}

void RavelsundDuvadidApp::finishWork(std::chrono::milliseconds limit)
{
    // Child processes end with the application; work still running in the
    // background (a validation, a warm-up) ends before the engines it uses
    // are torn down with the application.
    SiteModel::stopAllWork();
    SiteModel::finishRunningTasks(limit);
    // A program that outlived its work (one that ignored SIGTERM, or whose
    // task did not end in time) ends now with its group.
    ChildProcess::endAll(ChildProcess::grace);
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

RavelsundDuvadidApp::RavelsundDuvadidApp()
{
    // The single windows, made when first asked for.
    SingleWindows::declare(SingleWindows::help, [] { return new HelpWindow; });
    SingleWindows::declare(SingleWindows::settings, [] { return new SettingsView; });
    SingleWindows::declare(SingleWindows::components, [] { return new ComponentLibraryWindow; });
}

RavelsundDuvadidApp::~RavelsundDuvadidApp()
{
    SingleWindows::reset();
    for (const QPointer<MainWindow> &window : m_windows)
        delete window.data();
}

MainWindow *RavelsundDuvadidApp::newMainWindow()
{
    return newMainWindow(std::nullopt);
}

MainWindow *RavelsundDuvadidApp::newMainWindow(const std::optional<QString> &folder)
{
    auto *window = new MainWindow;
    window->setStartFolder(folder);
    m_windows.emplace_back(window);
    connect(window, &MainWindow::newWindowRequested, this, [this] { newMainWindow(); });
    connect(window, &MainWindow::quitRequested, this, [this] {
        launch(this, requestQuit(), [this](const QString &error) { reportQuitFailure(error); });
    });
    window->show();
    return window;
}

void RavelsundDuvadidApp::reportQuitFailure(const QString &error)
{
    // The quit flow failed halfway: nothing was closed without saving, and
    // the first window says why the application is still there.
    m_quitting = false;
    const std::vector<MainWindow *> open = mainWindows();
    if (open.empty())
        qWarning("quit: %s", qUtf8Printable(error));
    else
        open.front()->model().setErrorMessage(error);
}

std::vector<MainWindow *> RavelsundDuvadidApp::mainWindows() const
{
    std::vector<MainWindow *> windows;
    for (const QPointer<MainWindow> &window : m_windows)
        if (window)
            windows.push_back(window.data());
    return windows;
}

QCoro::Task<> RavelsundDuvadidApp::requestQuit()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    // A run that no sheet can cancel ends only when the person agrees; it
    // then ends with its window and removes what it made.
    std::vector<QPointer<MainWindow>> asked;
    for (MainWindow *window : mainWindows())
        asked.emplace_back(window);
    for (const QPointer<MainWindow> &window : asked) {
        if (!window)
            continue;
        QCoro::Task<bool> asking = window->agreeToEndRuns();
        if (!co_await std::move(asking)) {
            m_quitting = false;
            co_return;
        }
    }
    // The windows with unsaved changes, in the order their models were
    // registered.
    std::vector<QPointer<MainWindow>> changed;
    const std::vector<MainWindow *> windows = mainWindows();
    for (SiteModel *model : OpenModels::all())
        for (MainWindow *window : windows)
            if (&window->model() == model && model->hasChanges())
                changed.emplace_back(window);

    // Transfers still waiting for their servers would hold the saves up
    // until their time limits: they end now, as they would with the windows.
    for (MainWindow *window : windows) {
        window->model().git()->draftSyncTask()->stop();
        if (const std::shared_ptr<SiteRepository> &site = window->model().git()->site())
            site->endTransfers();
    }
    QStringList failures;
    for (const QPointer<MainWindow> &window : changed) {
        if (!window)
            continue;
        std::shared_ptr<SiteModel> model = window->sharedModel();
        const QString title = window->windowTitle();
        if (model->hasChanges())
            co_await model->save();
        if (model->hasChanges()) {
            failures << title + QStringLiteral(": ") + model->errorMessage().value_or(
                tr("Das Sichern wurde abgebrochen. Deine Änderungen sind noch nicht gesichert."));
            model->setErrorMessage(std::nullopt);
        }
    }
    if (!failures.isEmpty()) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::critical;
        alert.title = tr("Nicht alles ließ sich sichern");
        alert.message = failures.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n")
                        + tr("Beim Beenden gehen diese Änderungen verloren.");
        alert.buttons = {AlertRequest::Button{tr("Nicht beenden")},
                         AlertRequest::Button{tr("Trotzdem beenden"), AlertRequest::Role::destructive}};
        const std::vector<MainWindow *> open = mainWindows();
        QCoro::Task<int> asking =
            DialogPresenter::shared().present(open.empty() ? nullptr : open.front(), std::move(alert));
        const int answer = co_await std::move(asking);
        if (answer != 1) {
            m_quitting = false;
            co_return;
        }
    }
    for (MainWindow *window : mainWindows())
        window->closeWithoutSaving();
    m_quitting = false;
    emit quitting();
}

} // namespace Ravelsund
