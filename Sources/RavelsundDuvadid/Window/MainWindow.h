#pragma once

#include <QCoroTask>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QToolBar;

namespace Ravelsund {

class ContentView;
class SiteModel;
struct WebsiteAction;

// One main window: its own site model, the content, the toolbar and the
// window's menu bar. The first window of a process tidies old backups and
// reopens the last site.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    SiteModel &model() const { return *m_model; }
    std::shared_ptr<SiteModel> sharedModel() const { return m_model; }
    ContentView *content() const { return m_content; }

    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumWindowSize{900, 460};

    // Whether a window of this process has begun the start-up work (tests
    // reset it).
    static bool didAutoOpen();
    static void setDidAutoOpen(bool value);

    // Closes without saving or asking (the quit flow has decided).
    void closeWithoutSaving();

    // While a run goes on that no sheet can cancel (a new site's creation,
    // a build, an install of the site check), asks whether to stop it and
    // end; true when nothing runs or the person agreed. The window's end
    // then stops the run.
    QCoro::Task<bool> agreeToEndRuns();

    // A site folder to open when the window is first shown, in place of the
    // last site (a folder named on the command line).
    void setStartFolder(std::optional<QString> folder) { m_startFolder = std::move(folder); }

signals:
    void newWindowRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Builds the menu bar once; refillMenus renews what the site changes.
    void buildMenus();
    void refillMenus();
    std::function<void(const WebsiteAction &)> menuRequest() const;
    static QCoro::Task<> closeAfterSaving(QPointer<MainWindow> window, std::shared_ptr<SiteModel> model);
    static QCoro::Task<> closeAfterAsking(QPointer<MainWindow> window);
    // The question about a run no sheet can cancel, and the sheet it runs in
    // (none for the site check's installs); nothing while none runs.
    std::optional<std::pair<QString, QWidget *>> runningQuestion() const;
    void buildToolbar();
    // The title bar: the site's title, none for the empty window.
    void showTitle();
    void buildTrashItems(QToolBar *toolbar);
    void startUp();
    std::optional<QString> m_startFolder;

    std::shared_ptr<SiteModel> m_model;
    ContentView *m_content;
    QMenu *m_recentMenu = nullptr;
    QMenu *m_websiteMenu = nullptr;
    QMenu *m_toolbarWebsiteMenu = nullptr;
    bool m_shown = false;
    bool m_closing = false;      // the close flow runs
    bool m_mayClose = false;     // saved, or the user chose to close anyway
    bool m_mayEndRuns = false;   // the user agreed to stop what runs
    QAction *m_quit = nullptr;
};

} // namespace Ravelsund
