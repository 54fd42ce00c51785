/*
 * Builds the settings window from a row of tab buttons over a stack of pages. add() gives a page
 * and its button the same number, so a click on a button goes straight to setCurrentIndex(). The
 * width is fixed and the height follows the current page: fitHeight() measures it on a switch and
 * again when that page's layout changes.
 */
#include "SettingsWindow/SettingsView.h"

#include "Platform/SymbolIcon.h"
#include "Platform/SemanticColor.h"
#include "Preview/ToolsCheckView.h"
#include "SettingsWindow/BackupSettings.h"
#include "SettingsWindow/ClaudeSettings.h"
#include "SettingsWindow/ComponentSettings.h"
#include "SettingsWindow/DuvadidSettings.h"
#include "SettingsWindow/GeneralSettings.h"
#include "SettingsWindow/MediaSettings.h"

#include <algorithm>

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

SettingsView::SettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsView"));
    setWindowTitle(tr("Einstellungen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    m_bar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 0, 4, 6);
    bar->setSpacing(0);
    // This stretch and the one after the last add() hold the buttons in the middle. add() appends
    // to the bar, so the calls must stay between the two, and their order is the order of the
    // tabs.
    bar->addStretch(1);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    layout->addWidget(m_bar);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, palette));
    line->setPalette(palette);
    layout->addWidget(line);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    add(new GeneralSettings, QStringLiteral("gearshape"), tr("Allgemein"));
    add(new MediaSettings, QStringLiteral("photo"), tr("Medien"));
    add(new ComponentSettings, QStringLiteral("square.stack.3d.up"), tr("Komponenten"));
    add(new ClaudeSettings, QStringLiteral("sparkles"), tr("Claude"));
    add(new DuvadidSettings, QStringLiteral("eye"), tr("Vorschau"));
    add(new BackupSettings, QStringLiteral("clock.arrow.circlepath"), tr("Sicherungen"));
    // The tool check owns its own environment check and runs it when shown.
    add(new ToolsCheckView, QStringLiteral("stethoscope"), tr("Umgebung"));
    bar->addStretch(1);
    setFixedWidth(fixedWidth);
    connect(m_group, &QButtonGroup::idClicked, this, &SettingsView::setCurrentIndex);
    setCurrentIndex(0);
}

void SettingsView::add(QWidget *page, const QString &symbol, const QString &title)
{
    // The stack takes over the page, which was made without a parent, and returns its index. That
    // index becomes the button's id below, which title() and setCurrentIndex() count on.
    const int index = m_pages->addWidget(page);
    page->installEventFilter(this);
    auto *button = new QToolButton(m_bar);
    button->setObjectName(QStringLiteral("settingsTab"));
    button->setText(title);
    button->setIcon(SymbolIcon::icon(symbol, button));
    button->setIconSize(QSize(22, 22));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    // Seven tabs share the fixed width: each takes what its title needs,
    // the short ones a little more, so no title is cut.
    button->setMinimumWidth(std::min(64, button->sizeHint().width() + 8));
    page->setProperty(SymbolIcon::symbolProperty, symbol);
    m_group->addButton(button, index);
    static_cast<QHBoxLayout *>(m_bar->layout())->addWidget(button);
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden pages are passed over, since their height does not matter until they are chosen. The
    // fit waits for the next pass of the event loop, so the window is not resized in the middle of
    // layout handling. The event itself goes on to the page.
    if (event->type() == QEvent::LayoutRequest && watched == m_pages->currentWidget())
        QTimer::singleShot(0, this, &SettingsView::fitHeight);
    return QWidget::eventFilter(watched, event);
}

int SettingsView::count() const
{
    return m_pages->count();
}

QString SettingsView::title(int index) const
{
    QAbstractButton *button = m_group->button(index);
    return button ? button->text() : QString();
}

int SettingsView::currentIndex() const
{
    return m_pages->currentIndex();
}

QWidget *SettingsView::page(int index) const
{
    return m_pages->widget(index);
}

void SettingsView::setCurrentIndex(int index)
{
    // Checking the button in code emits no idClicked, so this does not call itself again. An index
    // without a page has no button and leaves the stack as it is.
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
    m_pages->setCurrentIndex(index);
    fitHeight();
    // The Claude tab's search results change its height.
    QTimer::singleShot(0, this, &SettingsView::fitHeight);
}

void SettingsView::fitHeight()
{
    // Wrapped help texts need their height at the window's fixed width.
    QWidget *current = m_pages->currentWidget();
    if (!current)
        return;
    // A page without wrapped texts has no height for a width: its size hint
    // holds.
    const QLayout *layout = current->layout();
    const int pageHeight = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(fixedWidth)
                                                                 : current->sizeHint().height();
    // The stack's own size hint would follow its largest page, so its height is fixed to the
    // current one. 120 is the least: a page of 90 gets 120, one of 300 keeps 300. adjustSize()
    // then brings the window to the new height.
    m_pages->setFixedHeight(std::max(pageHeight, 120));
    adjustSize();
}

} // namespace Ravelsund
