#include "Editors/FormatButton.h"

#include "Platform/SymbolIcon.h"
#include "Editors/EditorController.h"
#include "Editors/FormatPanel.h"

#include <QEvent>
#include <QVBoxLayout>

namespace Ravelsund {

FormatButton::FormatButton(EditorController *controller, QWidget *parent)
    : QToolButton(parent), m_controller(controller)
{
    setText(tr("Format"));
    setToolTip(tr("Format"));
    setAccessibleName(tr("Format"));
    setIcon(SymbolIcon::icon(QStringLiteral("textformat"), this));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setCheckable(true);
    connect(this, &QToolButton::toggled, this, &FormatButton::setShown);
}

bool FormatButton::isShown() const
{
    return m_popup && m_popup->isVisible();
}

void FormatButton::setShown(bool shown)
{
    if (!shown) {
        if (m_popup)
            m_popup->hide();
        return;
    }
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_panel = new FormatPanel(m_controller, m_popup);
        layout->addWidget(m_panel);
        // Closing the popup (a click outside) turns the button off.
        m_popup->installEventFilter(this);
    }
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

} // namespace Ravelsund

namespace Ravelsund {

bool FormatButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide)
        setChecked(false);
    return QToolButton::eventFilter(watched, event);
}

} // namespace Ravelsund
