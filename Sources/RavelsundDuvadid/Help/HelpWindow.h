#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QStackedWidget;
class QToolBar;
class QWebEngineProfile;
class QWebEngineView;

namespace Ravelsund {

class ContentUnavailableView;
class HelpPage;

// The window "Ravelsund-Hilfe": the help pages in a web view with back,
// forward and the start page, following what the help centre was asked
// for; a notice when the help folder is missing.
class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Where the window looks for the help folder when it shows (the help
    // centre's rule unless given).
    using RootFinder = std::function<std::optional<QString>()>;
    explicit HelpWindow(RootFinder findRoot = {}, QWidget *parent = nullptr);
    ~HelpWindow() override;

    // The page, once made (a help folder was found when the window showed).
    HelpPage *page() const { return m_page; }
    QWebEngineView *view() const { return m_view; }
    ContentUnavailableView *notice() const { return m_notice; }
    QAction *backAction() const { return m_back; }
    QAction *forwardAction() const { return m_forward; }
    QAction *startAction() const { return m_start; }
    QToolBar *toolbar() const { return m_toolbar; }
    // How many loads the page started, links followed included.
    int loadsStarted() const { return m_loadsStarted; }
    int loadsFinished() const { return m_loadsFinished; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void makePage();
    void followRequest();
    void updateTitle();
    void updateHistoryActions();

    RootFinder m_findRoot;
    QStackedWidget *m_stack;
    ContentUnavailableView *m_notice;
    QToolBar *m_toolbar;
    QAction *m_back;
    QAction *m_forward;
    QAction *m_start;
    QWebEngineProfile *m_profile = nullptr;
    HelpPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    int m_loadsStarted = 0;
    int m_loadsFinished = 0;
};

} // namespace Ravelsund
