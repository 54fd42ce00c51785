#include "App/RavelsundDuvadidApp.h"

#include "App/CommandLine.h"
#include "App/DialogPresenter.h"
#include "Model/OpenModels.h"
#include "Model/SiteModel.h"
#include "Platform/SingleWindows.h"
#include "Settings/AppSettings.h"
#include "Window/MainWindow.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelsund"));
    QApplication::setOrganizationName(QStringLiteral("Ravelsund"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ravelsund CMS (Beta)"));
    prepareApplication();

    RavelsundDuvadidApp ravelsund;
    QObject::connect(&ravelsund, &RavelsundDuvadidApp::quitting, &app, &QApplication::quit, Qt::QueuedConnection);
    ravelsund.newMainWindow(commandLine.folder);
    const int result = app.exec();
    // Work still running in the background (a validation, a warm-up) ends
    // before the engines it uses are torn down with the application.
    SiteModel::finishRunningTasks(std::chrono::seconds(5));
    return result;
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
        [](RavelsundDuvadidApp *app) -> QCoro::Task<> { co_await app->requestQuit(); }(this);
    });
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

QCoro::Task<> RavelsundDuvadidApp::requestQuit()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    // The windows with unsaved changes, in the order their models were
    // registered.
    std::vector<QPointer<MainWindow>> changed;
    const std::vector<MainWindow *> windows = mainWindows();
    for (SiteModel *model : OpenModels::all())
        for (MainWindow *window : windows)
            if (&window->model() == model && model->hasChanges())
                changed.emplace_back(window);

    QStringList failures;
    for (const QPointer<MainWindow> &window : changed) {
        if (!window)
            continue;
        std::shared_ptr<SiteModel> model = window->sharedModel();
        const QString title = window->windowTitle();
        if (model->hasChanges())
            co_await model->save();
        if (model->hasChanges()) {
            failures << title + QStringLiteral(": ") + model->errorMessage().value_or(tr("Unbekannter Fehler"));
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
        const int answer = co_await DialogPresenter::shared().present(open.empty() ? nullptr : open.front(), alert);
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
