#pragma once

#include <QObject>
#include <QPointer>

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
    std::vector<MainWindow *> mainWindows() const;

    // Installs the German translations of Qt's own texts and the appearance.
    static void prepareApplication();

private:
    std::vector<QPointer<MainWindow>> m_windows;
};

} // namespace Ravelsund
