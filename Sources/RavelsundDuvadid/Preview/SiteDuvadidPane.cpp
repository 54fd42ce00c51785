/*
 * Shows the open site as its development server renders it, and keeps bar, content and page in
 * step with that server and the model's selection. The constructor builds the widgets, connects
 * the signals and, a turn of the event loop later, starts the server and asks for the first page.
 * From then on the server's state picks one of four stacked contents, while changes of state or
 * selection go through load(), which moves the web view when the address differs. Addresses are
 * compared with the running server's, so links to other hosts are offered in a browser instead.
 * Device and browser choices live in QSettings rather than in members.
 */
#include "Preview/SiteDuvadidPane.h"

#include "Preview/DuvadidPage.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Preview/DuvadidServer.h"
#include "Platform/BusyIndicator.h"
#include "Platform/ContentUnavailableView.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace Ravelsund {

namespace {

// Shared by browserID() and setBrowserID(); with another key, choices stored so far would no
// longer be found.
const QString browserKey = QStringLiteral("duvadid.externalBrowser");

// The title is not drawn, as the button shows its icon alone, but it serves as tooltip and as the
// name for screen readers. The symbol's name stays on the button as a dynamic property, since it
// cannot be read back from a QIcon.
QToolButton *iconButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(SymbolIcon::icon(symbol, parent));
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setProperty("symbol", symbol);
    return button;
}

// Used for both the progress and the failure content, so two widgets in the pane carry the same
// object name and a search by that name finds both.
QPlainTextEdit *logView(QWidget *parent)
{
    auto *log = new QPlainTextEdit(parent);
    log->setObjectName(QStringLiteral("duvadidLog"));
    log->setReadOnly(true);
    log->setFrameShape(QFrame::NoFrame);
    log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    log->setFont(font);
    QPalette palette = log->palette();
    palette.setColor(QPalette::Text, SemanticColors::color(SemanticColor::secondaryText, parent->palette()));
    // A transparent base lets the content behind the log show through instead of a text field's
    // own background.
    palette.setColor(QPalette::Base, Qt::transparent);
    log->setPalette(palette);
    return log;
}

// A band across the pane (the bar, a note above the page) in its own
// colour, and the row of its contents.
QHBoxLayout *band(QWidget *widget, const QColor &background, const QMargins &margins)
{
    // A plain child widget does not paint its Window colour by itself; without this the background
    // set below would not be seen.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    // The widget must come without a layout, because Qt does not replace one that is already set.
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(margins);
    row->setSpacing(8);
    return row;
}

// Collapses leading slashes, so a path never names another host.
QString localPath(QString path)
{
    // "//host/x" becomes "/host/x", "about" becomes "/about" and an empty path becomes "/". Left
    // as it was, "//host/x" would be resolved as a reference to another host and replace the
    // server's.
    qsizetype slashes = 0;
    while (slashes < path.size() && path.at(slashes) == u'/')
        ++slashes;
    return QStringLiteral("/") + path.mid(slashes);
}

} // namespace

// The widget pointers have no initial values, so applyDevice(), showState(), showLog() and
// updateBar() may run only after everything they touch is built; that is why they come at the end.
// The widgets and timers have the pane as their direct or indirect parent, and Qt deletes them
// with it.
SiteDuvadidPane::SiteDuvadidPane(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("siteDuvadidPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("duvadidBar"));
    auto *row = band(bar, SemanticColors::color(SemanticColor::sidebarBackground, palette()), {10, 6, 10, 6});
    m_back = iconButton(tr("Zurück"), QStringLiteral("chevron.backward"), bar);
    m_forward = iconButton(tr("Vorwärts"), QStringLiteral("chevron.forward"), bar);
    row->addWidget(m_back);
    row->addWidget(m_forward);

    auto *segments = new QWidget(bar);
    segments->setAccessibleName(tr("Breite"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_devices = new QButtonGroup(this);
    m_devices->setExclusive(true);
    for (const Device device : DuvadidDevices::all) {
        auto *segment = iconButton(DuvadidDevices::title(device), DuvadidDevices::symbol(device), segments);
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setObjectName(QStringLiteral("device-") + DuvadidDevices::toString(device));
        // The button's id is the device's enum value. applyDevice() finds the button by it, and
        // the idClicked handler casts it back.
        m_devices->addButton(segment, static_cast<int>(device));
        segmentRow->addWidget(segment);
    }
    row->addWidget(segments);

    m_address = new QLabel(bar);
    m_address->setObjectName(QStringLiteral("duvadidAddress"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_address->setFont(mono);
    QPalette addressPalette = m_address->palette();
    addressPalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_address->setPalette(addressPalette);
    m_address->setMinimumWidth(40);
    // With an ignored width the label's text has no say in the bar's size, so a long path cannot
    // push the buttons out; updateBar() shortens the text to the width the label was given.
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_address, 1);

    m_reload = iconButton(tr("Neu laden"), QStringLiteral("arrow.clockwise"), bar);
    row->addWidget(m_reload);
    m_browser = iconButton(tr("Im Browser öffnen"), QStringLiteral("safari"), bar);
    m_browser->setToolTip(tr("Seite im externen Browser öffnen (Pfeil: Browser wählen)"));
    m_browser->setPopupMode(QToolButton::MenuButtonPopup);
    m_browserMenu = new QMenu(m_browser);
    m_browser->setMenu(m_browserMenu);
    // The entries are made anew each time the menu opens, so they show the browsers and the choice
    // as they are at that moment.
    connect(m_browserMenu, &QMenu::aboutToShow, this, &SiteDuvadidPane::fillBrowserMenu);
    connect(m_browser, &QToolButton::clicked, this, &SiteDuvadidPane::openExternally);
    row->addWidget(m_browser);
    column->addWidget(bar);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, palette()));
    line->setPalette(linePalette);
    column->addWidget(line);

    // The content by state.
    m_content = new QStackedWidget(this);
    m_empty = new ContentUnavailableView(QStringLiteral("eye.slash"), tr("Keine Website geöffnet"), QString(), m_content);
    m_content->addWidget(m_empty);

    m_progress = new QWidget(m_content);
    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(16, 16, 16, 16);
    progressColumn->setSpacing(10);
    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    progressRow->addWidget(new BusyIndicator(16, m_progress));
    m_progressTitle = new QLabel(m_progress);
    progressRow->addWidget(m_progressTitle, 1);
    progressColumn->addLayout(progressRow);
    m_progressDetail = new QLabel(m_progress);
    m_progressDetail->setWordWrap(true);
    QPalette detailPalette = m_progressDetail->palette();
    detailPalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_progressDetail->setPalette(detailPalette);
    QFont caption = m_progressDetail->font();
    caption.setPixelSize(11);
    m_progressDetail->setFont(caption);
    progressColumn->addWidget(m_progressDetail);
    m_progressLog = logView(m_progress);
    progressColumn->addWidget(m_progressLog, 1);
    m_content->addWidget(m_progress);

    m_failed = new QWidget(m_content);
    auto *failedColumn = new QVBoxLayout(m_failed);
    failedColumn->setContentsMargins(16, 16, 16, 16);
    failedColumn->setSpacing(10);
    auto *failureRow = new QHBoxLayout;
    failureRow->setSpacing(8);
    const QColor orange = SemanticColors::color(SemanticColor::orange, palette());
    m_failureIcon = new QLabel(m_failed);
    m_failureIcon->setPixmap(SymbolIcon::icon(QStringLiteral("exclamationmark.triangle"), orange).pixmap(16, 16));
    m_failureIcon->setAlignment(Qt::AlignTop);
    failureRow->addWidget(m_failureIcon);
    m_failureText = new QLabel(m_failed);
    m_failureText->setWordWrap(true);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette failurePalette = m_failureText->palette();
    failurePalette.setColor(QPalette::WindowText, orange);
    m_failureText->setPalette(failurePalette);
    failureRow->addWidget(m_failureText, 1);
    failedColumn->addLayout(failureRow);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_retry = new QPushButton(tr("Erneut versuchen"), m_failed);
    m_environment = new QPushButton(tr("Umgebung prüfen …"), m_failed);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_environment);
    buttons->addStretch(1);
    failedColumn->addLayout(buttons);
    m_failedLog = logView(m_failed);
    failedColumn->addWidget(m_failedLog, 1);
    m_content->addWidget(m_failed);

    m_page = new QWidget(m_content);
    // Paints the area beside a narrowed frame in the colour that applyDevice() sets.
    m_page->setAutoFillBackground(true);
    m_pageLayout = new QHBoxLayout(m_page);
    m_pageLayout->setSpacing(0);
    m_frame = new QFrame(m_page);
    m_frame->setObjectName(QStringLiteral("duvadidFrame"));
    auto *frameLayout = new QVBoxLayout(m_frame);
    // A load that takes a while says so above the page, which keeps
    // showing what was there.
    m_slowLoad = new QWidget(m_frame);
    m_slowLoad->setObjectName(QStringLiteral("slowLoadBanner"));
    auto *slowRow = band(m_slowLoad, SemanticColors::color(SemanticColor::sidebarBackground, palette()), {12, 6, 12, 6});
    slowRow->addWidget(new BusyIndicator(14, m_slowLoad));
    auto *slowText = new QLabel(tr("Die Seite wird vorbereitet … Astro baut sie beim ersten Aufruf, das kann etwas "
                                   "dauern."),
                                m_slowLoad);
    slowText->setWordWrap(true);
    slowRow->addWidget(slowText, 1);
    // Maximum keeps the band at the height its text needs; the rest goes to the web view, which
    // has the stretch. The band for foreign links below is set up the same way.
    m_slowLoad->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_slowLoad->hide();
    // A link to another address is not followed in the pane: the bar
    // above the page offers it in the browser.
    m_foreign = new QWidget(m_frame);
    m_foreign->setObjectName(QStringLiteral("foreignBanner"));
    QColor warning = SemanticColors::color(SemanticColor::orange, palette());
    warning.setAlphaF(0.14);
    auto *foreignRow = band(m_foreign, warning, {12, 6, 8, 6});
    m_foreignText = new QLabel(m_foreign);
    m_foreignText->setObjectName(QStringLiteral("foreignText"));
    // The text contains an address that came from the page. As plain text, markup in it is shown
    // as characters and not rendered.
    m_foreignText->setTextFormat(Qt::PlainText);
    m_foreignText->setWordWrap(true);
    foreignRow->addWidget(m_foreignText, 1);
    m_foreignOpen = new QPushButton(tr("Im Browser öffnen"), m_foreign);
    m_foreignOpen->setObjectName(QStringLiteral("foreignOpen"));
    foreignRow->addWidget(m_foreignOpen);
    auto *foreignClose = iconButton(tr("Schließen"), QStringLiteral("xmark.circle.fill"), m_foreign);
    foreignClose->setObjectName(QStringLiteral("foreignClose"));
    foreignRow->addWidget(foreignClose);
    m_foreign->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_foreign->hide();
    frameLayout->setSpacing(0);
    frameLayout->addWidget(m_slowLoad, 0);
    frameLayout->addWidget(m_foreign, 0);
    m_view = new QWebEngineView(m_frame);
    m_view->setObjectName(QStringLiteral("duvadidWebView"));
    // The page asks through this callback whether an address belongs to the server. The answer is
    // worked out at each call, so it follows a server that restarts on another port. The callback
    // uses the pane, which outlives the page: the page belongs to the view, and the view to the
    // pane.
    auto *page = new DuvadidPage([this](const QUrl &url) { return isServerAddress(url); }, m_view);
    m_view->setPage(page);
    connect(page, &DuvadidPage::foreignNavigation, this, &SiteDuvadidPane::offerForeign);
    connect(m_foreignOpen, &QPushButton::clicked, this, [this] {
        // Taken as a copy before anything else happens, so a new offer that overwrites the member
        // cannot change the address being opened.
        const QUrl address = m_foreignAddress;
        m_foreign->hide();
        if (Workspace::isBrowserAddress(address))
            openInBrowser(address);
    });
    connect(foreignClose, &QToolButton::clicked, m_foreign, &QWidget::hide);
    frameLayout->addWidget(m_view, 1);
    // The frame takes the width up to its device's; what is left goes to
    // both sides alike, so it stays centred.
    m_pageLayout->addStretch(1);
    m_pageLayout->addWidget(m_frame, 1000);
    m_pageLayout->addStretch(1);
    m_content->addWidget(m_page);
    column->addWidget(m_content, 1);

    // load() starts this limit of 60 seconds, and the end of a load stops it. Reloads and links
    // followed inside the page do not start it.
    m_loadLimit = new QTimer(this);
    m_loadLimit->setSingleShot(true);
    m_loadLimit->setInterval(60'000);
    connect(m_loadLimit, &QTimer::timeout, m_view, &QWebEngineView::stop);
    connect(m_view, &QWebEngineView::loadFinished, m_loadLimit, &QTimer::stop);

    // Until the first page has come, the pane says it is being prepared
    // (Astro builds a page when it is first asked for: seconds to minutes);
    // a later load says so again once it takes a while.
    m_slowLoadTimer = new QTimer(this);
    m_slowLoadTimer->setSingleShot(true);
    m_slowLoadTimer->setInterval(slowLoadDelay);
    connect(m_slowLoadTimer, &QTimer::timeout, m_slowLoad, &QWidget::show);
    // The overload without arguments keeps the interval set above. A further loadStarted restarts
    // the wait, so the 3 seconds count from the latest start.
    connect(m_view, &QWebEngineView::loadStarted, m_slowLoadTimer, qOverload<>(&QTimer::start));
    connect(m_view, &QWebEngineView::loadFinished, this, [this] {
        m_slowLoadTimer->stop();
        m_slowLoad->hide();
        // loadFinished also comes for a load that failed, so a failed first load brings up the web
        // view too. The flag is not reset later: after a restart of the server the pane goes
        // straight back to the page.
        if (!m_firstLoadDone) {
            m_firstLoadDone = true;
            showState();
        }
    });

    // Reactions.
    connect(m_back, &QToolButton::clicked, m_view, &QWebEngineView::back);
    connect(m_forward, &QToolButton::clicked, m_view, &QWebEngineView::forward);
    connect(m_reload, &QToolButton::clicked, m_view, &QWebEngineView::reload);
    connect(m_view, &QWebEngineView::urlChanged, this, &SiteDuvadidPane::updateBar);
    connect(m_view, &QWebEngineView::loadFinished, this, &SiteDuvadidPane::updateBar);
    // idClicked comes from clicks and not from setChecked(), so applyDevice() can check a button
    // without ending up in setDevice() again.
    connect(m_devices, &QButtonGroup::idClicked, this, [this](int id) { setDevice(static_cast<Device>(id)); });
    // The root is read at the click, not when the connection is made, so a retry uses the folder
    // open by then. The server is stopped before it is started again, so the new start does not
    // build on the failed run.
    connect(m_retry, &QPushButton::clicked, this, [model = m_model] {
        const std::optional<QString> root = model->root();
        if (!root)
            return;
        model->preview()->duvadid()->stop();
        model->preview()->launch(model->preview()->duvadid()->start(*root));
    });
    connect(m_environment, &QPushButton::clicked, this, [this] { m_model->preview()->setShowEnvironmentRequested(true); });

    DuvadidServer *server = m_model->preview()->duvadid();
    // Qt calls slots in the order of their connection: showState() switches the content first,
    // then load() asks for the page.
    connect(server, &DuvadidServer::stateChanged, this, &SiteDuvadidPane::showState);
    connect(server, &DuvadidServer::stateChanged, this, &SiteDuvadidPane::load);
    connect(server, &DuvadidServer::logChanged, this, &SiteDuvadidPane::showLog);
    connect(m_model.get(), &SiteModel::rootChanged, this, &SiteDuvadidPane::startServer);
    // One change in the window can send several of these signals. load() returns early when the
    // address is already shown, so the repeats do not reload the page.
    for (auto signal : {&SiteModel::selectedEntryChanged, &SiteModel::sidebarSelectionChanged,
                        &SiteModel::loadedDataChanged, &SiteModel::selectedFileChanged})
        connect(m_model.get(), signal, this, &SiteDuvadidPane::load);

    // The signals above report changes only; these calls bring the pane to the device, state and
    // log that hold already.
    applyDevice();
    showState();
    showLog();
    updateBar();
    // The start comes once the pane is in its window (after this event).
    QTimer::singleShot(0, this, [this] {
        startServer();
        // A server that is already running need not report a change of state, so the first load is
        // asked for here. If there is no address yet, this just updates the bar, and stateChanged
        // leads back to load() later.
        load();
        // The engine creates the page's browser side when it is first
        // needed (some 30 ms on the GUI thread; a question to the history
        // is enough): in a turn of its own after the server's start, long
        // before the address comes, rather than in the turn that shows the
        // pane.
        QTimer::singleShot(0, m_view, [view = m_view] { view->history()->canGoBack(); });
    });
}

SiteDuvadidPane::~SiteDuvadidPane() = default;

SiteDuvadidPane::Device SiteDuvadidPane::device() const
{
    return DuvadidDevices::fromString(QSettings().value(DuvadidDevices::settingKey()).toString())
        .value_or(Device::desktop);
}

// Stores the choice first, because applyDevice() reads it back through device(); in the other
// order the old width would be applied again.
void SiteDuvadidPane::setDevice(Device device)
{
    QSettings().setValue(DuvadidDevices::settingKey(), DuvadidDevices::toString(device));
    applyDevice();
}

QString SiteDuvadidPane::browserID() const
{
    return QSettings().value(browserKey).toString();
}

// The id is not checked here. openInBrowser() falls back to the default browser when no installed
// one matches it.
void SiteDuvadidPane::setBrowserID(const QString &id)
{
    QSettings().setValue(browserKey, id);
}

void SiteDuvadidPane::applyDevice()
{
    const Device current = device();
    if (QAbstractButton *button = m_devices->button(static_cast<int>(current)))
        button->setChecked(true);
    const std::optional<int> width = DuvadidDevices::maxWidth(current);
    const QColor background = SemanticColors::color(SemanticColor::contentBackground, palette());
    QPalette pagePalette = m_page->palette();
    pagePalette.setColor(QPalette::Window, background);
    m_page->setPalette(pagePalette);
    if (width) {
        m_pageLayout->setContentsMargins(8, 8, 8, 8);
        m_frame->layout()->setContentsMargins(1, 1, 1, 1);
        // The border takes one pixel on each side, and the layout's margins keep the page off it.
        // For a device 400 wide the frame may be 402, which leaves the page its full 400.
        m_frame->setMaximumWidth(*width + 2);
        m_frame->setStyleSheet(QStringLiteral("QFrame#duvadidFrame { border: 1px solid %1; border-radius: 4px; }")
                                   .arg(SemanticColors::color(SemanticColor::separator, palette()).name(QColor::HexArgb)));
    } else {
        m_pageLayout->setContentsMargins(0, 0, 0, 0);
        m_frame->layout()->setContentsMargins(0, 0, 0, 0);
        m_frame->setMaximumWidth(QWIDGETSIZE_MAX);
        m_frame->setStyleSheet(QString());
    }
}

void SiteDuvadidPane::startServer()
{
    const std::optional<QString> root = m_model->root();
    if (!root)
        return;
    m_model->preview()->launch(this, m_model->preview()->duvadid()->start(*root));
}

// Has a value in the running state only, so callers also use it to ask whether the server runs.
std::optional<QUrl> SiteDuvadidPane::serverAddress() const
{
    const DuvadidServer::State &state = m_model->preview()->duvadid()->state();
    if (state.kind != DuvadidServer::State::Kind::running)
        return std::nullopt;
    return state.url;
}

bool SiteDuvadidPane::isServerAddress(const QUrl &url) const
{
    const std::optional<QUrl> server = serverAddress();
    // Scheme, host and port must all agree: with the server on port 4321, the same host on 4322 is
    // foreign. QUrl gives -1 for a port that is not written out, so an address without one matches
    // only a server address without one.
    return server && Workspace::isBrowserAddress(url) && url.scheme() == server->scheme()
        && url.host() == server->host() && url.port() == server->port();
}

// The rules: without a running server nothing is loaded. A selection with a path of its own
// decides the page. Without one, the site's root is loaded if the view is still empty; otherwise
// the page stays where the user left it.
void SiteDuvadidPane::load()
{
    const std::optional<QUrl> server = serverAddress();
    updateBar();
    if (!server)
        return;
    QString path;
    if (const std::optional<QString> selected = m_model->duvadidPath()) {
        path = *selected;
    } else {
        if (!m_view->url().isEmpty())
            return;
        path = QStringLiteral("/");
    }
    const QUrl target = server->resolved(QUrl(localPath(path)));
    if (!target.isValid() || !isServerAddress(target))
        return;
    // Leaves a page that is already shown alone, which keeps its scroll position and state. Paths
    // are compared with their dot segments resolved, so "/blog/../about" equals "/about"; a query
    // or fragment still makes a difference.
    if (m_view->url().adjusted(QUrl::NormalizePathSegments) == target.adjusted(QUrl::NormalizePathSegments))
        return;
    m_view->load(target);
    m_loadLimit->start();
}

// Host, query and fragment are left out, and a space in the path appears as "%20". The selection's
// path stands in until the view has an address.
QString SiteDuvadidPane::addressText() const
{
    const QUrl url = m_view->url();
    if (!url.isEmpty())
        return url.path(QUrl::FullyEncoded);
    return m_model->duvadidPath().value_or(QString());
}

void SiteDuvadidPane::updateBar()
{
    // Before the first load there is nothing to go back to, and the page's
    // browser side is not created just to ask.
    const bool loaded = !m_view->url().isEmpty();
    m_back->setEnabled(loaded && m_view->history()->canGoBack());
    m_forward->setEnabled(loaded && m_view->history()->canGoForward());
    const bool running = serverAddress().has_value();
    m_reload->setEnabled(running);
    m_browser->setEnabled(running);
    const QString address = addressText();
    // The lower bound of 40 matches the label's minimum width and also serves while the label has
    // not been laid out. The tooltip holds the address in full.
    m_address->setText(m_address->fontMetrics().elidedText(address, Qt::ElideMiddle, std::max(40, m_address->width())));
    m_address->setToolTip(address);
}

void SiteDuvadidPane::fillBrowserMenu()
{
    m_browserMenu->clear();
    auto *group = new QActionGroup(m_browserMenu);
    group->setExclusive(true);
    const QString chosen = browserID();
    const auto add = [&](const QString &title, const QString &id) {
        QAction *action = m_browserMenu->addAction(title);
        action->setCheckable(true);
        action->setChecked(id == chosen);
        action->setData(id);
        group->addAction(action);
        // Picking an entry stores the choice and opens nothing. The id is captured by value
        // because the handler runs long after this function has returned. If the stored browser is
        // no longer installed, no entry is checked.
        connect(action, &QAction::triggered, this, [this, id] { setBrowserID(id); });
    };
    add(tr("Standardbrowser"), QString());
    for (const Browser &browser : installedBrowsers())
        add(browser.name, browser.id);
}

void SiteDuvadidPane::openExternally()
{
    QUrl address = m_view->url();
    // Before the first page has come, the server's own address is opened instead.
    if (address.isEmpty())
        address = serverAddress().value_or(QUrl());
    // Only the window's own server: a page that led elsewhere is not handed
    // to a browser from here.
    if (address.isEmpty() || !isServerAddress(address))
        return;
    openInBrowser(address);
}

void SiteDuvadidPane::offerForeign(const QUrl &address)
{
    // Keeps the full address for the button, while the text leaves out user info, query and
    // fragment: "/a?b=1#c" is shown as "/a". A later offer replaces an earlier one.
    m_foreignAddress = address;
    const QString shown = address.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (Workspace::isBrowserAddress(address)) {
        m_foreignText->setText(
            tr("Der Link führt aus der Vorschau hinaus zu %1 und wird hier nicht geöffnet.").arg(shown));
        m_foreignOpen->show();
    } else {
        m_foreignText->setText(tr("Der Link zu %1 wird in der Vorschau nicht geöffnet.").arg(shown));
        m_foreignOpen->hide();
    }
    m_foreign->show();
}

bool SiteDuvadidPane::saysSlowLoad() const
{
    // Asks whether the band would show if the pane did, so the answer holds for a pane that is not
    // on screen. While another content covers the page, the answer is no.
    return m_slowLoad->isVisibleTo(const_cast<SiteDuvadidPane *>(this));
}

QUrl SiteDuvadidPane::offeredAddress() const
{
    // Closing the band leaves the member filled, so it is the band's visibility that decides
    // whether an offer stands.
    return m_foreign->isVisibleTo(const_cast<SiteDuvadidPane *>(this)) ? m_foreignAddress : QUrl();
}

void SiteDuvadidPane::openInBrowser(const QUrl &address)
{
    const QString chosen = browserID();
    if (!chosen.isEmpty()) {
        for (const Browser &browser : installedBrowsers()) {
            if (browser.id != chosen)
                continue;
            const QStringList command = Browser::command(browser.exec, address);
            if (!command.isEmpty()) {
                Workspace::shared().openURLWith(address, command);
                return;
            }
            // The chosen browser is there but gives no command for this address. The search ends,
            // and the default browser below takes over, as it does for an id that is not found.
            break;
        }
    }
    Workspace::shared().openURL(address);
}

QWidget *SiteDuvadidPane::currentContent() const
{
    return m_content->currentWidget();
}

QWidget *SiteDuvadidPane::emptyContent() const
{
    return m_empty;
}

QString SiteDuvadidPane::progressTitle() const
{
    return m_progressTitle->text();
}

QString SiteDuvadidPane::progressDetail() const
{
    // isHidden() reflects an explicit hide and not whether the pane is on screen, so the text can
    // be read before the window shows. While the server starts, the line is hidden and the result
    // is empty.
    return m_progressDetail->isVisible() || !m_progressDetail->isHidden() ? m_progressDetail->text() : QString();
}

QString SiteDuvadidPane::failureText() const
{
    return m_failureText->text();
}

QString SiteDuvadidPane::logText() const
{
    // showLog() gives both logs the same text, so this one also answers for the failure content.
    return m_progressLog->toPlainText();
}

void SiteDuvadidPane::showState()
{
    const DuvadidServer::State &state = m_model->preview()->duvadid()->state();
    using Kind = DuvadidServer::State::Kind;
    switch (state.kind) {
    case Kind::stopped:
        m_content->setCurrentWidget(m_empty);
        break;
    case Kind::installing: {
        // npm keeps its usual title; another manager is named as it runs.
        const QString command = m_model->preview()->duvadid()->installCommand();
        m_progressTitle->setText(command.startsWith(QLatin1String("npm "))
                                     ? tr("Abhängigkeiten werden installiert (npm ci) …")
                                     : tr("Abhängigkeiten werden installiert (%1) …").arg(command));
        m_progressDetail->setText(tr("Beim ersten Mal für diese Site, das kann einige Minuten dauern."));
        m_progressDetail->setHidden(false);
        m_content->setCurrentWidget(m_progress);
        break;
    }
    case Kind::starting:
        m_progressTitle->setText(tr("astro dev startet …"));
        m_progressDetail->clear();
        m_progressDetail->setHidden(true);
        m_content->setCurrentWidget(m_progress);
        break;
    case Kind::running:
        // Until a load has finished, the progress content stays in front while the web view loads
        // behind it; the loadFinished handler then calls showState() again to bring the page
        // forward.
        if (m_firstLoadDone) {
            m_content->setCurrentWidget(m_page);
            break;
        }
        m_progressTitle->setText(tr("Die Seite wird vorbereitet …"));
        m_progressDetail->setText(
            tr("Astro baut die Seite beim ersten Aufruf. Bei großen Websites kann das eine Minute dauern."));
        m_progressDetail->setHidden(false);
        m_content->setCurrentWidget(m_progress);
        break;
    case Kind::failed:
        m_failureText->setText(state.message);
        m_content->setCurrentWidget(m_failed);
        break;
    }
    // Reload and the browser button depend on whether the server runs, so they change with its
    // state.
    updateBar();
}

void SiteDuvadidPane::showLog()
{
    const QStringList &log = m_model->preview()->duvadid()->log();
    // Takes the last 40 lines: of 100 it skips 60, and of 12 it skips none, as the bound at 0
    // catches the negative difference.
    const QString text = log.mid(std::max<qsizetype>(0, log.size() - logLines)).join(u'\n');
    for (QPlainTextEdit *view : {m_progressLog, m_failedLog}) {
        // Setting the text drops the selection and the scroll position, so an unchanged log is
        // left as it is. A changed one is scrolled to its end, where the newest lines are.
        if (view->toPlainText() == text)
            continue;
        view->setPlainText(text);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    }
}

} // namespace Ravelsund
