/*
 * Shows the model's state as a status line above a second row, with the access and set-up buttons
 * at its left and the build line and draft summary at its right. The constructor creates the
 * widgets once and connects the signals of the model and its GitWorkspace to refresh(), which
 * reads the whole state anew and decides what is visible. The text getters report what refresh()
 * left behind. The model is held as a raw pointer and used without a null check, so it must exist
 * before the bar and stay alive while signals or clicks can arrive.
 */
#include "Window/WindowStatusBar.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Window/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// A button that reads as a link in the bar's small type.
QPushButton *linkButton(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font);
    // The object name doubles as the style selector, which keeps the rule to this button:
    // "logButton" gives QPushButton#logButton in both places. The tint is resolved here from the
    // parent's palette and written into the text as a colour name.
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { border: none; padding: 0 2px; color: %2; } "
                                         "QPushButton#%1:hover { text-decoration: underline; }")
                              .arg(name, SemanticColors::color(SemanticColor::tint, parent->palette()).name()));
    return button;
}

} // namespace

WindowStatusBar::WindowStatusBar(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("statusBar"));
    // The status line has a row of its own, the whole width of the column:
    // the build and the draft summary below it never cut it short.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 6, 12, 6);
    rows->setSpacing(3);
    auto *row = new QHBoxLayout();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusText"));
    // Plain text keeps characters such as < and & in a status literal instead of reading them as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setMinimumWidth(0);
    // A status longer than the bar wraps onto further lines: all of it stays
    // readable however narrow the column (the fields pane open beside it).
    m_status->setWordWrap(true);
    // Ignoring the width hint keeps a long status from widening the column; the label takes the
    // width it gets and wraps within it.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    QFont callout = m_status->font();
    callout.setPixelSize(12);
    m_status->setFont(callout);
    QPalette secondary = m_status->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_status->setPalette(secondary);
    rows->addWidget(m_status);
    rows->addLayout(row);
    // Git mode: the server refused the site's access; the way to a new one.
    m_accessButton = linkButton(tr("Zugang eingeben …"), QStringLiteral("accessButton"), callout, this);
    m_accessButton->setToolTip(tr("Bis ein neuer Zugang eingetragen ist, lädt Ravelsund nichts hoch."));
    connect(m_accessButton, &QPushButton::clicked, this, [this] { m_model->git()->enterAccess(); });
    row->addWidget(m_accessButton);
    // A new site whose set-up Git could not commit yet: the way to its commit.
    m_setupButton = linkButton(tr("Noch nicht gesichert …"), QStringLiteral("setupCommitButton"), callout, this);
    m_setupButton->setToolTip(tr("Die Einrichtung der Website ist noch nicht in Git gesichert."));
    // Only leaves a request in the model; the commit itself is not made here.
    connect(m_setupButton, &QPushButton::clicked, this,
            [this] { m_model->setRequestedAction(WebsiteAction::of(WebsiteAction::Kind::commitSetup)); });
    row->addWidget(m_setupButton);
    // Takes up the free width, so the buttons stay left while the build line and the summary move
    // right.
    row->addStretch(1);
    // Git mode: the hosting service's build, and its log.
    m_buildSymbol = new QLabel(this);
    m_buildSymbol->setObjectName(QStringLiteral("buildSymbol"));
    m_buildText = new QLabel(this);
    m_buildText->setObjectName(QStringLiteral("buildText"));
    m_buildText->setTextFormat(Qt::PlainText);
    m_buildText->setFont(callout);
    m_logButton = linkButton(tr("Log öffnen"), QStringLiteral("logButton"), callout, this);
    m_logButton->setToolTip(tr("Ablauf des Builds beim Server, im Browser"));
    // The status is read at the click, not when the button is made, so the newest log address
    // counts. Without a status or a log address the click does nothing.
    connect(m_logButton, &QPushButton::clicked, this, [this] {
        // Only a web address goes to the browser.
        const std::optional<BuildStatus> &status = m_model->git()->buildStatus();
        const std::optional<QUrl> log = status ? status->logURL() : std::nullopt;
        if (log && Workspace::isBrowserAddress(*log))
            Workspace::shared().openURL(*log);
    });
    row->addWidget(m_buildSymbol);
    row->addSpacing(-2);
    row->addWidget(m_buildText);
    row->addWidget(m_logButton);
    row->addSpacing(8);
    // Git mode: the draft summary with its symbol.
    m_gitSymbol = new QLabel(this);
    m_gitSymbol->setObjectName(QStringLiteral("gitInfoSymbol"));
    m_gitInfo = new WrappingLabel(this);
    m_gitInfo->setObjectName(QStringLiteral("gitInfo"));
    m_gitInfo->setTextFormat(Qt::PlainText);
    m_gitInfo->setFont(callout);
    m_gitInfo->setPalette(secondary);
    // Narrower than its text (the fields pane open beside the column), the
    // summary wraps like the status above it: every word stays in sight.
    m_gitInfo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(m_gitSymbol, 0, Qt::AlignTop);
    row->addSpacing(-2);
    row->addWidget(m_gitInfo);
    // The order in which these signals arrive does not matter, since each one leads to a complete
    // refresh. The GitWorkspace connected is the one the model returns now; another one put in its
    // place later would have to be connected again.
    connect(m_model, &SiteModel::statusChanged, this, &WindowStatusBar::refresh);
    connect(m_model->git(), &GitWorkspace::gitInfoChanged, this, &WindowStatusBar::refresh);
    connect(m_model, &SiteModel::modeChanged, this, &WindowStatusBar::refresh);
    connect(m_model->git(), &GitWorkspace::buildPhaseChanged, this, &WindowStatusBar::refresh);
    connect(m_model->git(), &GitWorkspace::buildStatusChanged, this, &WindowStatusBar::refresh);
    connect(m_model->git(), &GitWorkspace::refusedAccountChanged, this, &WindowStatusBar::refresh);
    connect(m_model, &SiteModel::setupCommitChanged, this, &WindowStatusBar::refresh);
    // The signals report only later changes, so the present state is filled in once by hand.
    refresh();
}

QString WindowStatusBar::gitInfoText() const
{
    // A hidden label keeps its last text, hence the check. isHidden() asks about the label's own
    // flag, so the text is reported even while the window is not on screen; isVisible() would then
    // be false.
    return m_gitInfo->isHidden() ? QString() : m_gitInfo->text();
}

QString WindowStatusBar::buildText() const
{
    return m_buildText->isHidden() ? QString() : m_buildText->text();
}

QString WindowStatusBar::buildHelp() const
{
    return m_buildText->isHidden() ? QString() : m_buildText->toolTip();
}

QString WindowStatusBar::buildSymbol() const
{
    return m_buildSymbol->isHidden() ? QString() : m_buildSymbol->property("symbol").toString();
}

QString WindowStatusBar::statusText() const
{
    return m_statusText;
}

// Runs after any connected change. Parts that do not apply are hidden but keep their old content,
// so content and visibility must be set together, and a new part of the bar also needs its place
// in the last condition.
void WindowStatusBar::refresh()
{
    // What a running synchronisation or publication does, else the last
    // report.
    const QString &status = m_model->shownStatus();
    m_statusText = status;
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    setAccessibleName(status);
    const QString &info = m_model->git()->gitInfo();
    const bool git = m_model->mode() == SiteMode::Git && !info.isEmpty();
    if (git) {
        // The check mark depends on the summary matching this wording exactly; any other text gets
        // the arrow, so a change of wording has to be made on both sides.
        const QString symbol = info == tr("Alles veröffentlicht") ? QStringLiteral("checkmark.circle")
                                                                     : QStringLiteral("arrow.up.circle");
        m_gitSymbol->setProperty("symbol", symbol);
        // The pixel ratio gives the 13 by 13 icon enough pixels to stay sharp on a scaled display.
        m_gitSymbol->setPixmap(SymbolIcon::icon(symbol, SemanticColors::color(SemanticColor::secondaryText, palette()))
                                   .pixmap(QSize(13, 13), devicePixelRatioF()));
        m_gitInfo->setText(info);
    }
    m_gitSymbol->setVisible(git);
    m_gitInfo->setVisible(git);

    const std::optional<BuildPhase> &phase = m_model->git()->buildPhase();
    const bool build = m_model->mode() == SiteMode::Git && phase;
    bool log = false;
    if (build) {
        const bool failed = phase->kind == BuildPhase::Kind::failed;
        // Symbol and text share this colour, so a failed build turns both red and a later phase
        // turns both back.
        const QColor colour = SemanticColors::color(failed ? SemanticColor::red : SemanticColor::secondaryText,
                                                    palette());
        m_buildSymbol->setProperty("symbol", phase->symbol());
        m_buildSymbol->setPixmap(SymbolIcon::icon(phase->symbol(), colour).pixmap(QSize(13, 13), devicePixelRatioF()));
        m_buildSymbol->setToolTip(phase->help());
        QPalette textPalette = m_buildText->palette();
        textPalette.setColor(QPalette::WindowText, colour);
        m_buildText->setPalette(textPalette);
        m_buildText->setText(phase->text());
        m_buildText->setToolTip(phase->help());
        const std::optional<BuildStatus> &status = m_model->git()->buildStatus();
        // The log link needs a phase other than online and a status with a log address: a failed
        // build with an address shows it, the same build without one does not, and an online site
        // never does.
        log = phase->kind != BuildPhase::Kind::online && status && status->logURL();
    }
    m_buildSymbol->setVisible(build);
    m_buildText->setVisible(build);
    m_logButton->setVisible(log);
    // A refused account counts only in Git mode, while the set-up commit below is offered in
    // whatever mode the model is.
    const bool access = m_model->mode() == SiteMode::Git && m_model->git()->refusedAccount().has_value();
    m_accessButton->setVisible(access);
    const bool setup = m_model->setupCommit().has_value();
    m_setupButton->setVisible(setup);
    // One part is enough to show the bar: with an empty status and only a set-up commit pending,
    // it appears with that button alone.
    setVisible(!status.isEmpty() || git || build || access || setup);
}

void WindowStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background goes first; painted second, it would cover the one-pixel separator along the
    // top edge.
    painter.fillRect(rect(), SemanticColors::color(SemanticColor::sidebarBackground, palette()));
    painter.fillRect(QRect(0, 0, width(), 1), SemanticColors::color(SemanticColor::separator, palette()));
}

} // namespace Ravelsund
