/*
 * Shows the help in a web view, which is built only when the window is first shown and a help
 * folder is found; until then a notice fills the window. Requests reach it through the shared help
 * centre: makePage() loads the one that is current, and followRequest() loads each later one. The
 * page's signals drive the window title, the back and forward actions and the load counters.
 * Profile, page and view depend on one another, so their order matters both when they are made and
 * when they are destroyed.
 */
#include "Help/HelpWindow.h"

#include "Platform/SymbolIcon.h"
#include "Help/HelpPage.h"
#include "Help/HelpSchemeHandler.h"
#include "Platform/HelpCenter.h"
#include "Platform/ContentUnavailableView.h"

#include <QAction>
#include <QStackedWidget>
#include <QToolBar>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace Ravelsund {

namespace {

QString windowTitleText()
{
    return HelpWindow::tr("Ravelsund-Hilfe");
}

} // namespace

HelpWindow::HelpWindow(RootFinder findRoot, QWidget *parent)
    : QMainWindow(parent)
    , m_findRoot(std::move(findRoot))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(windowTitleText());
    resize(980, 720);
    setMinimumSize(720, 520);

    // The notice is the stack's first widget and therefore the one shown until makePage() puts the
    // view in front.
    m_stack = new QStackedWidget(this);
    m_notice = new ContentUnavailableView(
        QStringLiteral("questionmark.circle"), tr("Hilfe nicht gefunden"),
        tr("Die Hilfe fehlt im Programmordner (Ordner Help/ im Bundle); „make“ legt sie dorthin."), m_stack);
    m_notice->setObjectName(QStringLiteral("helpNotice"));
    m_stack->addWidget(m_notice);
    setCentralWidget(m_stack);

    m_toolbar = addToolBar(tr("Navigation"));
    m_toolbar->setObjectName(QStringLiteral("helpToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setIconSize(QSize(18, 18));
    // Hiding this action and switching off the context menu leaves no menu entry that would close
    // the toolbar.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    auto action = [this](const QString &symbol, const QString &text) {
        auto *made = m_toolbar->addAction(SymbolIcon::icon(symbol, m_toolbar), text);
        made->setToolTip(text);
        made->setProperty(SymbolIcon::symbolProperty, symbol);
        return made;
    };
    m_back = action(QStringLiteral("chevron.backward"), tr("Zurück"));
    m_back->setObjectName(QStringLiteral("helpBack"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward = action(QStringLiteral("chevron.forward"), tr("Vorwärts"));
    m_forward->setObjectName(QStringLiteral("helpForward"));
    m_forward->setShortcut(QKeySequence::Forward);
    auto *spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_start = action(QStringLiteral("house"), tr("Startseite der Hilfe"));
    m_start->setObjectName(QStringLiteral("helpStart"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    // There is nothing to navigate while the notice is shown; makePage() brings the toolbar in.
    m_toolbar->setVisible(false);

    connect(m_back, &QAction::triggered, this, [this] {
        if (m_page)
            m_page->history()->back();
    });
    connect(m_forward, &QAction::triggered, this, [this] {
        if (m_page)
            m_page->history()->forward();
    });
    connect(m_start, &QAction::triggered, this, [this] {
        if (m_page)
            m_page->load(HelpCenter::url(QString()));
    });
    // Connected from the start, even though the page may not exist yet; followRequest() checks for
    // that.
    connect(&HelpCenter::shared(), &HelpCenter::requestedChanged, this, &HelpWindow::followRequest);
}

// The page is a child of the profile, and the view shows the page, so the view is deleted first,
// then the page, and the profile last by the window's own child cleanup. A deleted child leaves
// its parent's list, so that cleanup does not delete it again.
HelpWindow::~HelpWindow()
{
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

void HelpWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs at each show. Once a page exists it does nothing; after a failed search for the folder,
    // showing the window again repeats the search.
    makePage();
}

void HelpWindow::makePage()
{
    if (m_page)
        return;
    // An empty finder falls back to the help centre's rule. When no folder is found, the members
    // stay null and the notice stays in front.
    const std::optional<QString> root = m_findRoot ? m_findRoot() : HelpCenter::root();
    if (!root)
        return;
    // A profile of its own, kept in memory only: nothing of the help is
    // stored, and the help scheme is known to this window's pages alone.
    m_profile = new QWebEngineProfile(this);
    // Installing does not hand over ownership, so the handler is made a child of the profile and
    // lives as long as it. It must be in place before the first load.
    m_profile->installUrlSchemeHandler(HelpSchemeHandler::scheme.toUtf8(), new HelpSchemeHandler(*root, m_profile));
    m_page = new HelpPage(m_profile, m_profile);
    m_view = new QWebEngineView(m_stack);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_view);
    m_toolbar->setVisible(true);
    // The connections come before the first load so that this load is counted too.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { ++m_loadsStarted; });
    connect(m_page, &QWebEnginePage::titleChanged, this, &HelpWindow::updateTitle);
    connect(m_page, &QWebEnginePage::urlChanged, this, &HelpWindow::updateHistoryActions);
    // The success flag of the signal is not taken, so failed loads count as finished as well.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        ++m_loadsFinished;
        updateHistoryActions();
        updateTitle();
    });
    // A request made before the page existed was skipped by followRequest(); reading the current
    // one here makes up for it.
    m_page->load(HelpCenter::url(HelpCenter::shared().requested().path));
    m_view->setFocus();
}

void HelpWindow::followRequest()
{
    if (!m_page)
        return;
    m_page->load(HelpCenter::url(HelpCenter::shared().requested().path));
}

void HelpWindow::updateTitle()
{
    // A page without a title of its own is named by its address.
    const QString title = m_page ? m_page->title() : QString();
    const bool own = !title.isEmpty() && title != m_page->url().toString()
                     && title != m_page->url().toString(QUrl::RemoveScheme).mid(2);
    setWindowTitle(own ? title : windowTitleText());
}

void HelpWindow::updateHistoryActions()
{
    // History changes with the address and may be settled only when a load ends, so both signals
    // lead here.
    m_back->setEnabled(m_page && m_page->history()->canGoBack());
    m_forward->setEnabled(m_page && m_page->history()->canGoForward());
}

} // namespace Ravelsund
