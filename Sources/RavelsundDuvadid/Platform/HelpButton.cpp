/*
 * An icon-only tool button that keeps a help path and passes it to HelpCenter::ask() on each
 * click. The icon is made again when the palette or the enabled state changes.
 */
#include "Platform/HelpButton.h"

#include "App/SymbolIcon.h"
#include "Platform/HelpCenter.h"

#include <QEvent>

namespace Ravelsund {

namespace {
const QString symbol = QStringLiteral("questionmark.circle");
}

HelpButton::HelpButton(const QString &path, QWidget *parent)
    : QToolButton(parent)
    , m_path(path)
{
    // The button shows no text, so assistive tools need this name to announce it.
    setAccessibleName(tr("Hilfe"));
    setToolTip(tr("Hilfe"));
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(20, 20));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    updateIcon();
    connect(this, &QToolButton::clicked, this, [this] { HelpCenter::ask(m_path); });
}

void HelpButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        updateIcon();
}

void HelpButton::updateIcon()
{
    setIcon(SymbolIcon::icon(symbol, this));
}

} // namespace Ravelsund
