/*
 * Builds one main window around its site model and decides how that window starts and how it
 * closes. The constructor sets up content, toolbar and menus once; afterwards model and content
 * signals drive small state functions that read everything again, and each of these also runs once
 * by hand for the first display. Commands go the other way, as coroutines given to a launch
 * function or as a WebsiteAction for the content. The first show event begins the start-up work,
 * guarded by a flag for the whole process. Closing can take several passes through closeEvent: a
 * pass is refused, a question or a save runs, and a queued close tries again with a flag set that
 * lets it further.
 */
#include "Window/MainWindow.h"

#include "Assistant/AgentInstallQuestion.h"
#include "Platform/DialogPresenter.h"
#include "Platform/SymbolIcon.h"
#include "Model/OpenModels.h"
#include "Platform/SingleWindows.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Document/DocumentQuestions.h"
#include "Model/Lists/SiteTrash.h"
#include "Settings/AppSettings.h"
#include "Window/ContentView.h"
#include "Window/RecentSitesMenu.h"
#include "Window/RevertButton.h"
#include "Window/SaveButton.h"
#include "Platform/BusyIndicator.h"
#include "Window/ChangeSignals.h"
#include "Window/WebsiteMenu.h"
#include "Window/WindowViewState.h"
#include "Platform/HelpCenter.h"
#include "Platform/RunningQuestion.h"
#include "Model/Preview/EnvironmentCheck.h"

#include <QTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QThreadPool>
#include "Model/Preview/DuvadidServer.h"
#include <QToolButton>

namespace Ravelsund {

namespace {

// Shared by all windows of the process: startUp() reads it to tell the first window from the later
// ones and sets it straight away.
bool autoOpened = false;

} // namespace

bool MainWindow::didAutoOpen()
{
    return autoOpened;
}

// Setting it back to false makes the next window shown count as the first again, so that one
// prunes backups and may reopen the last site.
void MainWindow::setDidAutoOpen(bool value)
{
    autoOpened = value;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_model(SiteModel::create())
{
    // An accepted close deletes the window. The close coroutines therefore hold it in a QPointer
    // and look at that again after each wait.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    setUnifiedTitleAndToolBarOnMac(true);

    // The assistant asks in this window before it installs its agent.
    m_model->assistant()->claude()->setInstallConsent(AgentInstallQuestion::consent(this));
    // The model's own questions (a file changed on disk) open over this window.
    m_model->questions()->setWindow(this);
    m_content = new ContentView(m_model, this);
    setCentralWidget(m_content);
    // The toolbar connects to m_content and reads its state while it is built, so the content has
    // to exist before this call.
    buildToolbar();
    buildMenus();
    // The menus are built once; what they offer follows the site.
    for (auto signal : {&SiteModel::rootChanged, &SiteModel::modeChanged})
        connect(m_model.get(), signal, this, &MainWindow::refillMenus);
    for (auto signal : {&SiteModel::rootChanged, &SiteModel::modeChanged})
        connect(m_model.get(), signal, this, &MainWindow::showTitle);
    connect(m_model->git(), &GitWorkspace::authorNameChanged, this, &MainWindow::showTitle);
    showTitle();
}

void MainWindow::showTitle()
{
    // The desktop puts the application's name after every title. The
    // empty window has no title of its own ("Ravelsund CMS – Vorschau"
    // would name the application twice): the desktop shows the name alone.
    setWindowTitle(m_model->root() ? m_model->windowTitle() : QString());
}

// The model is shared, so a running coroutine or a holder of sharedModel() can keep it alive after
// the window. Dropping m_model alone would not be sure to end the work.
MainWindow::~MainWindow()
{
    // Work still running for this window (an install, a sync) ends with it.
    m_model->stopWork();
}

void MainWindow::buildToolbar()
{
    auto *toolbar = addToolBar(tr("Werkzeuge"));
    toolbar->setObjectName(QStringLiteral("windowToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    // QMainWindow offers its toolbars for hiding in a context menu. With this action disabled and
    // the window's context menu off, the toolbar cannot be lost that way.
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
    // Filled anew each time it opens, which is why refillMenus() leaves this menu out. Its choices
    // go straight to the content, while those of the menu bar travel as a request through the
    // model.
    connect(m_toolbarWebsiteMenu, &QMenu::aboutToShow, this, [this] {
        WebsiteMenu::fill(m_toolbarWebsiteMenu, m_model.get(), false,
                          [this](const WebsiteAction &action) { m_content->perform(action); });
    });
    toolbar->addWidget(website);

    // The expanding empty widget takes up the free width and so pushes everything added after it
    // to the far end of the toolbar.
    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    auto *busy = new BusyIndicator(16, toolbar);
    busy->setObjectName(QStringLiteral("busyIndicator"));
    busy->setAccessibleName(tr("Git arbeitet"));
    // A widget in a toolbar is shown and hidden through the action that addWidget() returns; the
    // toolbar's layout does not follow a call to the widget's own setVisible().
    QAction *busyItem = toolbar->addWidget(busy);
    busyItem->setVisible(m_model->isBusy());
    // A raw model pointer is enough here: the model is the sender, so the function cannot run once
    // it is gone. Capturing the shared pointer would tie the model's life to the connection.
    connect(m_model.get(), &SiteModel::isBusyChanged, busyItem,
            [busyItem, model = m_model.get()] { busyItem->setVisible(model->isBusy()); });
    buildTrashItems(toolbar);
    // ---- Live preview ----
    auto *preview = toolbar->addAction(SymbolIcon::icon(QStringLiteral("eye"), toolbar), tr("Vorschau"));
    preview->setObjectName(QStringLiteral("previewToggle"));
    preview->setProperty("symbol", QStringLiteral("eye"));
    preview->setCheckable(true);
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    preview->setToolTip(tr("Website-Vorschau mit astro dev im ganzen Fenster, zurück mit demselben Knopf "
                           "(Strg+Alt+P; braucht Node, nur Testversion)"));
    // The triggered signal comes from a click or the shortcut, not from setChecked(), so
    // showPreviewState() below can set the mark without starting this again. Unsaved edits are
    // sent off to be saved before the preview is switched on; the switch does not wait for the
    // save to finish.
    connect(preview, &QAction::triggered, this, [this](bool on) {
        if (on && m_model->hasChanges())
            m_model->launch(m_model->save());
        m_content->setShowSiteDuvadid(on);
    });
    // The mark follows what the content really shows, so it is also right when the preview is
    // switched by something other than this button. Without an open site there is nothing to
    // preview and the button is disabled.
    const auto showPreviewState = [this, preview] {
        preview->setEnabled(m_model->root().has_value());
        preview->setChecked(m_content->showSiteDuvadid());
    };
    connect(m_content, &ContentView::showSiteDuvadidChanged, this, showPreviewState);
    connect(m_model.get(), &SiteModel::rootChanged, this, showPreviewState);
    showPreviewState();
    toolbar->addWidget(new RevertButton(m_model, toolbar));
    toolbar->addWidget(new SaveButton(m_model, toolbar));
    // Git mode: bring the draft in step with the server now.
    QAction *sync = toolbar->addAction(SymbolIcon::icon(QStringLiteral("arrow.triangle.2.circlepath"), toolbar),
                                       tr("Abgleichen"));
    sync->setObjectName(QStringLiteral("syncDraft"));
    sync->setProperty("symbol", QStringLiteral("arrow.triangle.2.circlepath"));
    sync->setToolTip(tr("Entwurf mit dem Server abgleichen: Änderungen anderer holen, eigene hochladen"));
    connect(sync, &QAction::triggered, this,
            [model = m_model] { model->git()->launch(model->git()->syncDraft(false)); });
    // Outside Git mode the button disappears altogether; in Git mode it stays in place and is only
    // disabled while the model is busy.
    const auto showSyncState = [sync, model = m_model.get()] {
        sync->setVisible(model->mode() == SiteMode::Git);
        sync->setEnabled(!model->isBusy());
    };
    connect(m_model.get(), &SiteModel::modeChanged, sync, showSyncState);
    connect(m_model.get(), &SiteModel::isBusyChanged, sync, showSyncState);
    showSyncState();
    // Publishing: the draft goes live (Git mode).
    auto *publish = new QToolButton(toolbar);
    publish->setObjectName(QStringLiteral("publishButton"));
    publish->setText(tr("Veröffentlichen"));
    publish->setProperty("symbol", QStringLiteral("paperplane"));
    publish->setIcon(SymbolIcon::icon(QStringLiteral("paperplane"), QColor(Qt::white)));
    publish->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    publish->setAutoRaise(false);
    publish->setToolTip(tr("Entwurf live schalten: abgleichen, prüfen und nach main hochladen; die CI baut die "
                           "Website (Strg+Umschalt+P)"));
    publish->setStyleSheet(QStringLiteral("QToolButton#publishButton { background: palette(highlight); color: "
                                          "palette(highlighted-text); border: none; border-radius: 5px; padding: 3px "
                                          "10px; font-weight: 600; } QToolButton#publishButton:disabled { "
                                          "background: palette(mid); }"));
    QAction *publishItem = toolbar->addWidget(publish);
    // The shortcut belongs to an action of the window and the button merely triggers that action,
    // so click and key end in the same handler with the same check.
    auto *publishShortcut = new QAction(tr("Veröffentlichen"), this);
    publishShortcut->setObjectName(QStringLiteral("publishAction"));
    publishShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    publishShortcut->setShortcutContext(Qt::WindowShortcut);
    addAction(publishShortcut);
    connect(publish, &QToolButton::clicked, publishShortcut, &QAction::trigger);
    connect(publishShortcut, &QAction::triggered, this, [model = m_model] {
        // Mode and busy state are asked once more at the moment of the command, so a second
        // publish is not started on top of running work even if the enabled state lags behind.
        if (model->mode() == SiteMode::Git && !model->isBusy())
            model->git()->launch(model->git()->publish(false));
    });
    // Three objects have to agree: the toolbar item for visibility, the button for its look and
    // the action for the shortcut. If only the button were disabled, the key would still trigger
    // the action.
    const auto showPublishState = [publish, publishItem, publishShortcut, model = m_model.get()] {
        const bool git = model->mode() == SiteMode::Git;
        publishItem->setVisible(git);
        publish->setEnabled(git && !model->isBusy());
        publishShortcut->setEnabled(git && !model->isBusy());
    };
    connect(m_model.get(), &SiteModel::modeChanged, publish, showPublishState);
    connect(m_model.get(), &SiteModel::isBusyChanged, publish, showPublishState);
    showPublishState();
    auto *fields = toolbar->addAction(tr("Felder"));
    fields->setObjectName(QStringLiteral("inspectorToggle"));
    fields->setIcon(SymbolIcon::icon(QStringLiteral("sidebar.right"), toolbar));
    fields->setCheckable(true);
    // Presented and checked are two things. With the inspector presented and the preview open the
    // button is unchecked, yet the choice itself is kept, so the mark comes back when the preview
    // closes.
    const auto showFieldsState = [this, fields] {
        fields->setEnabled(m_content->inspectorApplies() || m_content->viewState()->showClaude());
        // (not checked while the preview fills the window: no fields show)
        fields->setChecked(m_content->inspectorPresented() && !m_content->showSiteDuvadid());
        fields->setToolTip(m_content->inspectorHelp());
    };
    // Only a person's click writes to the content; the setChecked() in showFieldsState() emits no
    // triggered signal and so cannot overwrite the stored choice.
    connect(fields, &QAction::triggered, this, [this](bool on) { m_content->setInspectorPresented(on); });
    connect(m_content, &ContentView::inspectorChanged, this, showFieldsState);
    connect(m_content, &ContentView::showSiteDuvadidChanged, this, showFieldsState);
    // With the inspector shown the columns need more than the window's own
    // minimum: the window then keeps them all usable.
    const auto keepColumnsUsable = [this] {
        // The larger of the two widths wins: columns that need 1100 raise the minimum to 1100,
        // while columns that need 700 leave it at 900. A window narrower than the new minimum is
        // widened by Qt.
        setMinimumWidth(std::max(minimumWindowSize.width(), m_content->splitView()->minimumSizeHint().width()));
    };
    connect(m_content, &ContentView::inspectorChanged, this, keepColumnsUsable);
    keepColumnsUsable();
    showFieldsState();
}

// Adds four actions that share one state function. Restoring and moving to the trash start at
// once, whereas purging and emptying go to the content's confirm functions.
void MainWindow::buildTrashItems(QToolBar *toolbar)
{
    // The project trash of a Git working copy: with the trash selected its
    // entry can come back or go for good and the trash can be emptied;
    // elsewhere the selected entry can go into it.
    auto add = [&](const char *name, const QString &text, const QString &symbol) {
        QAction *action = toolbar->addAction(SymbolIcon::icon(symbol, toolbar), text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QAction *restore = add("restoreAction", tr("Wiederherstellen"), QStringLiteral("arrow.uturn.backward.circle"));
    QAction *purge = add("purgeAction", tr("Endgültig löschen"), QStringLiteral("trash.slash"));
    QAction *empty = add("emptyTrashAction", tr("Papierkorb leeren"), QStringLiteral("trash.circle"));
    QAction *trash = add("trashAction", tr("In den Papierkorb"), QStringLiteral("trash"));
    trash->setToolTip(tr("Offline nehmen; bleibt im Papierkorb wiederherstellbar"));

    connect(restore, &QAction::triggered, this,
            [this, model = m_model] { model->trash()->launch(this, model->trash()->restoreSelectedEntry()); });
    connect(purge, &QAction::triggered, m_content, &ContentView::confirmPurge);
    connect(empty, &QAction::triggered, m_content, &ContentView::confirmEmptyTrash);
    connect(trash, &QAction::triggered, this,
            [this, model = m_model] { model->trash()->launch(this, model->trash()->trashSelectedEntry()); });

    // Visibility depends on the place (Git mode with a site open, in the trash or outside it), the
    // enabled state on the selection and on running work. Changing between the two places swaps
    // the first three buttons for the fourth.
    auto showState = [model = m_model.get(), restore, purge, empty, trash] {
        const bool git = model->mode() == SiteMode::Git && model->root();
        const bool inTrash = model->isTrash();
        const bool busy = model->isBusy();
        const bool selected = model->selectedEntry().has_value();
        // The trash may have no list at all in the map. A missing list and an empty one both count
        // as an empty trash, so neither lets it be emptied.
        const auto listed = model->entries().find(SiteModel::trashCollection());
        const bool trashHasEntries = listed != model->entries().end() && !listed->second.empty();
        for (QAction *action : {restore, purge, empty})
            action->setVisible(git && inTrash);
        trash->setVisible(git && !inTrash);
        restore->setEnabled(selected && !busy);
        purge->setEnabled(selected && !busy);
        empty->setEnabled(trashHasEntries && !busy);
        // A data entry can be selected too, but this action stays disabled for it.
        trash->setEnabled(selected && !busy && !model->isDataEntry());
    };
    // These are the signals for what showState reads. A new condition in there needs its own
    // signal in this list, or the buttons keep their old state until another one fires.
    for (auto signal : {&SiteModel::modeChanged, &SiteModel::rootChanged, &SiteModel::sidebarSelectionChanged,
                        &SiteModel::selectedEntryChanged, &SiteModel::isBusyChanged, &SiteModel::entriesChanged})
        connect(m_model.get(), signal, this, showState);
    showState();
}

// Creates the menus that refillMenus() writes into without a null check, so it has to run before
// the constructor connects the signals that lead there.
void MainWindow::buildMenus()
{
    const auto request = menuRequest();
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(tr("&Datei"));
    QAction *newWindow = file->addAction(tr("Neues Fenster"), this, &MainWindow::newWindowRequested);
    newWindow->setShortcut(QKeySequence::New);
    QAction *save = file->addAction(tr("Sichern"));
    save->setObjectName(QStringLiteral("saveAction"));
    save->setShortcut(QKeySequence::Save);
    save->setEnabled(m_model->hasChanges());
    // The handler checks for changes itself as well, so a trigger that arrives after the last
    // change was saved starts no empty save.
    connect(save, &QAction::triggered, this, [this, model = m_model] {
        if (model->hasChanges())
            model->launch(this, model->save());
    });
    onChangesMayDiffer(m_model.get(), save, [save, model = m_model.get()] { save->setEnabled(model->hasChanges()); });
    file->addSeparator();
    m_recentMenu = file->addMenu(tr("Zuletzt geöffnet"));
    m_recentMenu->setObjectName(QStringLiteral("fileRecentSitesMenu"));
    // Filled now, again whenever the site changes and once more just before it opens, so the list
    // is current even if it changed without a signal from this model.
    RecentSitesMenu::fill(m_recentMenu, m_model.get(), request);
    connect(m_recentMenu, &QMenu::aboutToShow, this,
            [this, request] { RecentSitesMenu::fill(m_recentMenu, m_model.get(), request); });
    file->addSeparator();
    // ---- The settings window ----
    QAction *settings = file->addAction(tr("Einstellungen …"));
    settings->setObjectName(QStringLiteral("settingsAction"));
    // Strg+, on every desktop (most Linux desktops define no key for
    // settings), and the desktop's own one where it has another.
    QList<QKeySequence> settingsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    // A desktop whose own key is also Strg+, would otherwise put the same sequence into the list
    // twice. One with another key gets both, Strg+, first.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Preferences))
        if (!settingsKeys.contains(key))
            settingsKeys << key;
    settings->setShortcuts(settingsKeys);
    // On macOS Qt moves an action with this role into the application menu; elsewhere it stays
    // where it was added. The role for quitting below works the same way.
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] { SingleWindows::open(SingleWindows::settings, this); });
    file->addSeparator();
    // Goes through closeEvent() like the title bar's button, so unsaved edits and running work are
    // dealt with there. Quitting only emits a signal and leaves the decision to whoever is
    // connected.
    QAction *close = file->addAction(tr("Fenster schließen"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    QAction *quit = file->addAction(tr("Beenden"), this, &MainWindow::quitRequested);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Kept so that event() can also give the action to a modal window.
    m_quit = quit;

    m_websiteMenu = bar->addMenu(tr("&Website"));
    m_websiteMenu->setObjectName(QStringLiteral("websiteMenu"));
    WebsiteMenu::fill(m_websiteMenu, m_model.get(), true, request);
    connect(m_websiteMenu, &QMenu::aboutToShow, this,
            [this, request] { WebsiteMenu::fill(m_websiteMenu, m_model.get(), true, request); });
    // The component library window, from every main window.
    auto *library = new QAction(tr("Komponenten-Bibliothek"), this);
    library->setObjectName(QStringLiteral("componentLibraryShortcut"));
    library->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    library->setShortcutContext(Qt::WindowShortcut);
    // The action is put into no menu here. Adding it to the window is what makes its shortcut
    // work.
    addAction(library);
    connect(library, &QAction::triggered, this, [this] { SingleWindows::open(SingleWindows::components, this); });

    // -- Help: asks the help centre for a page, which opens the help window --
    QMenu *help = bar->addMenu(tr("&Hilfe"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction *helpStart = help->addAction(tr("Ravelsund-Hilfe"), this, [] { HelpCenter::ask(QString()); });
    helpStart->setObjectName(QStringLiteral("helpStartAction"));
    helpStart->setShortcut(QKeySequence::HelpContents);
    help->addAction(tr("Umgebung installieren"), this, [] { HelpCenter::ask(QStringLiteral("installation/")); })
        ->setObjectName(QStringLiteral("helpInstallationAction"));
    help->addAction(tr("Pflege mit Git einrichten"), this, [] { HelpCenter::ask(QStringLiteral("pflege/")); })
        ->setObjectName(QStringLiteral("helpGitAction"));
}

std::function<void(const WebsiteAction &)> MainWindow::menuRequest() const
{
    // The menu bar acts on this window: a choice becomes the model's request,
    // which the content takes and carries out.
    return [model = std::weak_ptr<SiteModel>(m_model)](const WebsiteAction &action) {
        // The callback is stored in menu connections, so it holds the model weakly and does not
        // keep it alive. A choice made after the model is gone does nothing.
        if (auto m = model.lock())
            m->setRequestedAction(action);
    };
}

// Runs when the site's root or mode changes, so the menu bar is right without having been opened
// first.
void MainWindow::refillMenus()
{
    const auto request = menuRequest();
    RecentSitesMenu::fill(m_recentMenu, m_model.get(), request);
    WebsiteMenu::fill(m_websiteMenu, m_model.get(), true, request);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again when a hidden window returns. Only the first one may register the
    // model and open a site.
    if (m_shown)
        return;
    // Set before startUp(), so that a show event arriving while a site is being opened cannot
    // begin the work a second time.
    m_shown = true;
    OpenModels::add(m_model.get());
    startUp();
}

// Picks at most one site to open: the given start folder in any window, otherwise the last site,
// but only in the first window and only if the settings want it. A second window without a start
// folder stays empty.
void MainWindow::startUp()
{
    // Only the first window of a process does this, whatever happens next.
    const bool first = !autoOpened;
    // Set before the early returns below. A first window that opens a given folder uses up the
    // turn as well, so a later window does not bring back the last site.
    autoOpened = true;
    if (first) {
        // Old backups go on a pool thread: the folder can be large.
        QThreadPool::globalInstance()->start([] { AppSettings::pruneBackups(); });
    }
    // The exchange empties the member while taking the folder out, so a start folder is used once.
    if (m_startFolder) {
        // Opened as the folder chooser opens a folder: after saving.
        const QString folder = *std::exchange(m_startFolder, std::nullopt);
        m_content->perform(WebsiteAction::openRecent(folder));
        return;
    }
    if (!first || !AppSettings::shouldOpenLastSite())
        return;
    // A remembered folder that has been moved or deleted since is passed over silently, and the
    // window stays empty.
    const QString last = QSettings().value(QStringLiteral("lastSite")).toString();
    if (last.isEmpty() || !QFileInfo::exists(last))
        return;
    m_content->perform(WebsiteAction::openRecent(last));
}

} // namespace Ravelsund

namespace Ravelsund {

// The flag passes both checks in closeEvent(), the one for running work and the one for unsaved
// edits, so the close is accepted on the spot. It is never taken back, as the window ends here.
void MainWindow::closeWithoutSaving()
{
    m_mayClose = true;
    close();
}

// Qt sends WindowBlocked when a modal window starts to block this one. The quit action is then
// added to that modal window too; a widget lists the same action only once, so repeated blocking
// adds no duplicates. The event still goes on to the base class.
bool MainWindow::event(QEvent *event)
{
    // A sheet or alert over the window takes its keys, the menu's among
    // them: Strg+Q quits from there too.
    if (event->type() == QEvent::WindowBlocked && m_quit)
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this)
            modal->addAction(m_quit);
    return QMainWindow::event(event);
}

// Looks for a visible sheet with a question first and for a running fix of the site check second.
// The widget in the pair is where the alert belongs; null means the window itself.
std::optional<std::pair<QString, QWidget *>> MainWindow::runningQuestion() const
{
    // The search goes down through all levels, so a sheet counts even if its parent is some widget
    // deep inside the window. Hidden sheets are passed over below.
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        if (const auto *sheet = dynamic_cast<const RunningQuestion *>(child); sheet && child->isVisible())
            if (const std::optional<QString> question = sheet->runningQuestion())
                return std::pair(*question, child);
    if (const std::optional<EnvironmentCheck::Fix> fix = m_model->preview()->environment()->fixing())
        return std::pair(*fix == EnvironmentCheck::Fix::npmInstall
                             ? tr("Die Pakete der Website werden noch installiert. Abbrechen und beenden?")
                             : tr("Die Schemas werden noch erzeugt. Abbrechen und beenden?"),
                         nullptr);
    return std::nullopt;
}

// Only asks and stops nothing itself. Without a running question it returns true and shows no
// alert.
QCoro::Task<bool> MainWindow::agreeToEndRuns()
{
    const std::optional<std::pair<QString, QWidget *>> running = runningQuestion();
    if (!running)
        co_return true;
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = running->first;
    alert.buttons = {AlertRequest::Button{tr("Weiterlaufen lassen")},
                     AlertRequest::Button{tr("Abbrechen und beenden"), AlertRequest::Role::destructive}};
    QCoro::Task<int> asking =
        DialogPresenter::shared().present(running->second ? running->second : this, std::move(alert));
    const int answer = co_await std::move(asking);
    // The answer is the button's position: 0 lets the work go on, 1 agrees to end it, and anything
    // else counts as a no. Nothing of the window is touched after the wait, as it may be gone by
    // then.
    co_return answer == 1;
}

// Static and given a QPointer, because the window can be deleted while the alert is open. After a
// yes it does not close directly but queues a new close, which then gets past the first check in
// closeEvent().
QCoro::Task<> MainWindow::closeAfterAsking(QPointer<MainWindow> window)
{
    QCoro::Task<bool> asking = window->agreeToEndRuns();
    const bool agreed = co_await std::move(asking);
    if (!window)
        co_return;
    // Cleared before the next close is queued. If it stayed set, that close would stop at the
    // check for a running flow whenever there are unsaved edits, and the window would neither save
    // nor close.
    window->m_closing = false;
    if (!agreed)
        co_return;
    window->m_mayEndRuns = true;
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

// With work running and edits unsaved a close takes three passes. The first asks and, after a yes,
// sets m_mayEndRuns; the second saves and leads to m_mayClose; the third accepts. With nothing
// running and nothing unsaved the first pass accepts.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // A run no sheet can cancel ends only when the person agrees.
    if (!m_mayClose && !m_mayEndRuns && runningQuestion()) {
        event->ignore();
        // Closing again while the question is open is refused too, but opens no second question.
        if (!m_closing) {
            m_closing = true;
            m_model->launch(this, closeAfterAsking(this));
        }
        return;
    }
    // Git and the preview's server are told to end only here, where the close is certain. A close
    // that was refused leaves both working for the window that stays.
    if (m_mayClose || !m_model->hasChanges()) {
        event->accept();
        m_model->git()->windowClosed();
        m_model->preview()->duvadid()->shutdown();
        return;
    }
    // Unsaved edits are saved first; when that fails the window stays and
    // asks, so nothing is lost by closing.
    event->ignore();
    // A flow already under way will close the window or ask by itself; starting another would save
    // twice.
    if (m_closing)
        return;
    m_closing = true;
    // A transfer still waiting for its server would hold the save up until
    // its time limit: it ends now, as it would with the window.
    m_model->git()->draftSyncTask()->stop();
    // Without a repository the pointer is empty and there are no transfers to end.
    if (const std::shared_ptr<SiteRepository> &site = m_model->git()->site())
        site->endTransfers();
    m_model->setStatus(tr("Wird gesichert, dann geschlossen …"));
    // The coroutine gets its own share of the model, so the save can finish even if the window is
    // deleted in the meantime.
    m_model->launch(this, closeAfterSaving(this, m_model));
}

// Whether the save worked is read from hasChanges() afterwards, not from a result of save().
// Success queues the final close; anything left unsaved leads to the question.
QCoro::Task<> MainWindow::closeAfterSaving(QPointer<MainWindow> window, std::shared_ptr<SiteModel> model)
{
    co_await model->save();
    if (!window)
        co_return;
    // Closing happens from the event loop: this flow may still be inside
    // the close event that started it.
    if (!model->hasChanges()) {
        window->m_closing = false;
        QMetaObject::invokeMethod(window, &MainWindow::closeWithoutSaving, Qt::QueuedConnection);
        co_return;
    }
    // This question carries the save's failure, so it is not shown a second
    // time as "Hinweis".
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.title = tr("Änderungen in „%1“ ließen sich nicht sichern").arg(window->windowTitle());
    // Without a failure the person stopped the save (a question about the
    // file on disk was cancelled): that is what the message says.
    alert.message = model->errorMessage().value_or(
        tr("Das Sichern wurde abgebrochen. Deine Änderungen sind noch nicht gesichert."));
    // Cleared only after the alert has taken its copy of the text. The other way round the alert
    // would always say that saving was cancelled.
    model->setErrorMessage(std::nullopt);
    alert.buttons = {AlertRequest::Button{tr("Nicht schließen")},
                     AlertRequest::Button{tr("Trotzdem schließen"), AlertRequest::Role::destructive}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(window, std::move(alert));
    const int answer = co_await std::move(asking);
    if (!window)
        co_return;
    window->m_closing = false;
    // Staying also takes back an earlier consent to stop running work. Otherwise the next close
    // would end that work without asking again.
    if (answer == 1)
        QMetaObject::invokeMethod(window, &MainWindow::closeWithoutSaving, Qt::QueuedConnection);
    else
        window->m_mayEndRuns = false;
}

} // namespace Ravelsund
