#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

#include <vector>

namespace Ravelsund {

class MainWindow;

// The application: its Qt application object with German texts and the
// stored appearance, and the main windows, each with its own site model.
class RavelsundDuvadidApp : public QObject
{
    Q_OBJECT
public:
    static int run(int argc, char **argv);

    RavelsundDuvadidApp();
    ~RavelsundDuvadidApp() override;

    // A new, empty main window (the first one of a process may reopen the
    // last site), shown.
    MainWindow *newMainWindow();
    // The same, opening the given site folder instead of the last site.
    MainWindow *newMainWindow(const std::optional<QString> &folder);
    std::vector<MainWindow *> mainWindows() const;

    // Quits after saving every window with unsaved changes, in the order
    // their models were registered; when some cannot be saved, asks
    // "Nicht alles ließ sich sichern" first. Returns once decided.
    QCoro::Task<> requestQuit();

    // Installs the German translations of Qt's own texts and the appearance.
    static void prepareApplication();
    // The application's end after its event loop: every window's work is
    // stopped and waited for (at most limit), then every program still
    // running ends with its process group.
    static void finishWork(std::chrono::milliseconds limit);

signals:
    // The quit flow decided to quit (after the windows were closed).
    void quitting();

private:
    void reportQuitFailure(const QString &error);

    std::vector<QPointer<MainWindow>> m_windows;
    bool m_quitting = false;
};

} // namespace Ravelsund
