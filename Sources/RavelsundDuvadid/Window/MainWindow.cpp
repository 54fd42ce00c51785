#include "Window/MainWindow.h"

#include "App/SymbolIcon.h"
#include "Model/OpenModels.h"
#include "Model/SiteModel.h"
#include "Settings/AppSettings.h"
#include "Window/ContentView.h"
#include "Window/RecentSitesMenu.h"
#include "Window/WebsiteMenu.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

namespace Ravelsund {

namespace {

bool autoOpened = false;

} // namespace

bool MainWindow::didAutoOpen()
{
    return autoOpened;
}

void MainWindow::setDidAutoOpen(bool value)
{
    autoOpened = value;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_model(std::make_shared<SiteModel>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Ravelsund CMS (Beta)"));
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    setUnifiedTitleAndToolBarOnMac(true);

    m_content = new ContentView(m_model, this);
    setCentralWidget(m_content);
    buildToolbar();
    buildMenus();
    connect(m_model.get(), &SiteModel::rootChanged, this, &MainWindow::buildMenus);
    connect(m_model.get(), &SiteModel::modeChanged, this, &MainWindow::buildMenus);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar()
{
    auto *toolbar = addToolBar(tr("Werkzeuge"));
    toolbar->setObjectName(QStringLiteral("windowToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    auto *website = new QToolButton(toolbar);
    website->setObjectName(QStringLiteral("websiteMenuButton"));
    website->setText(tr("Website"));
    website->setIcon(SymbolIcon::icon(QStringLiteral("folder.badge.plus"), website));
    website->setToolTip(tr("Website öffnen"));
    website->setAccessibleName(tr("Website"));
    website->setPopupMode(QToolButton::InstantPopup);
    website->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbarWebsiteMenu = new QMenu(website);
    website->setMenu(m_toolbarWebsiteMenu);
    connect(m_toolbarWebsiteMenu, &QMenu::aboutToShow, this, [this] {
        WebsiteMenu::fill(m_toolbarWebsiteMenu, m_model.get(), false,
                          [this](const WebsiteAction &action) { m_content->perform(action); });
    });
    toolbar->addWidget(website);

    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto *fields = toolbar->addAction(tr("Felder"));
    fields->setObjectName(QStringLiteral("inspectorToggle"));
    fields->setIcon(SymbolIcon::icon(QStringLiteral("sidebar.right"), toolbar));
    fields->setCheckable(true);
    const auto showFieldsState = [this, fields] {
        fields->setEnabled(m_content->inspectorApplies());
        fields->setChecked(m_content->showInspector());
        fields->setToolTip(m_content->inspectorHelp());
    };
    connect(fields, &QAction::triggered, this, [this](bool on) { m_content->setShowInspector(on); });
    connect(m_content, &ContentView::inspectorChanged, this, showFieldsState);
    showFieldsState();
}

void MainWindow::buildMenus()
{
    // The menu bar acts on this window: a choice becomes the model's request,
    // which the content takes and carries out.
    auto request = [model = std::weak_ptr<SiteModel>(m_model)](const WebsiteAction &action) {
        if (auto m = model.lock())
            m->setRequestedAction(action);
    };

    QMenuBar *bar = menuBar();
    bar->clear();
    QMenu *file = bar->addMenu(tr("&Ablage"));
    QAction *newWindow = file->addAction(tr("Neues Fenster"), this, &MainWindow::newWindowRequested);
    newWindow->setShortcut(QKeySequence::New);
    m_recentMenu = file->addMenu(tr("Zuletzt geöffnet"));
    m_recentMenu->setObjectName(QStringLiteral("fileRecentSitesMenu"));
    RecentSitesMenu::fill(m_recentMenu, m_model.get(), request);
    connect(m_recentMenu, &QMenu::aboutToShow, this,
            [this, request] { RecentSitesMenu::fill(m_recentMenu, m_model.get(), request); });
    file->addSeparator();
    QAction *close = file->addAction(tr("Fenster schließen"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    QAction *quit = file->addAction(tr("Beenden"), this, &MainWindow::quitRequested);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    m_websiteMenu = bar->addMenu(tr("&Website"));
    m_websiteMenu->setObjectName(QStringLiteral("websiteMenu"));
    WebsiteMenu::fill(m_websiteMenu, m_model.get(), true, request);
    connect(m_websiteMenu, &QMenu::aboutToShow, this,
            [this, request] { WebsiteMenu::fill(m_websiteMenu, m_model.get(), true, request); });
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    OpenModels::add(m_model.get());
    startUp();
}

void MainWindow::startUp()
{
    // Only the first window of a process does this, whatever happens next.
    if (autoOpened)
        return;
    autoOpened = true;
    AppSettings::pruneBackups();
    if (!AppSettings::shouldOpenLastSite())
        return;
    const QString last = QSettings().value(QStringLiteral("lastSite")).toString();
    if (last.isEmpty() || !QFileInfo::exists(last))
        return;
    m_content->perform(WebsiteAction::openRecent(last));
}

} // namespace Ravelsund
