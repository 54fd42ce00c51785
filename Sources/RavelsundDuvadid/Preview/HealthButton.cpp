#include "Preview/HealthButton.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Platform/BusyIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace Ravelsund {

HealthButton::HealthButton(std::shared_ptr<SiteModel> model, QWidget *parent)
    : QPushButton(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("healthButton"));
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    // The plate sits 8 in from the sidebar's edges (see paintEvent).
    row->setContentsMargins(8 + 10, 6 + 4, 8 + 10, 4 + 4);
    row->setSpacing(8);
    m_busy = new BusyIndicator(14, this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_text = new QLabel(this);
    row->addWidget(m_busy);
    row->addWidget(m_icon);
    row->addWidget(m_text);
    row->addStretch(1);
    EnvironmentCheck *check = m_model->preview()->environment();
    for (auto signal : {&EnvironmentCheck::itemsChanged, &EnvironmentCheck::isRunningChanged,
                        &EnvironmentCheck::fixingChanged})
        connect(check, signal, this, &HealthButton::showState);
    connect(m_model.get(), &SiteModel::rootChanged, this, &HealthButton::showState);
    connect(m_model->preview(), &SitePreview::unpreparedSiteChanged, this, &HealthButton::showState);
    showState();
}

QSize HealthButton::sizeHint() const
{
    return {160, 42};
}

void HealthButton::paintEvent(QPaintEvent *)
{
    // A soft rounded plate like the list header's buttons, inset from the
    // sidebar's edges; darker while pressed or open, ringed when focused.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(8.5, 6.5, -8.5, -4.5);
    QColor fill = SemanticColors::color(SemanticColor::cardBackground, palette());
    if (isDown() || isChecked())
        fill = fill.darker(108);
    else if (underMouse() && isEnabled())
        fill = fill.darker(103);
    const bool focused = hasFocus() && focusPolicy() != Qt::NoFocus;
    const QColor border = focused ? palette().color(QPalette::Highlight)
                                  : SemanticColors::color(SemanticColor::separator, palette());
    painter.setPen(QPen(border, focused ? 1.5 : 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(plate, 8, 8);
}

QString HealthButton::stateText() const
{
    return m_text->text();
}

void HealthButton::showState()
{
    const EnvironmentCheck *check = m_model->preview()->environment();
    setEnabled(m_model->root().has_value());
    // The row belongs to the window's own site: while the check looks at
    // another folder that could not be opened in it, the row keeps what it
    // showed.
    if (m_model->root() && m_model->preview()->unpreparedSite() && check->siteFolder() == m_model->preview()->unpreparedSite()
        && m_model->preview()->unpreparedSite() != m_model->root())
        return;
    const bool busy = check->isRunning() || check->fixing();
    bool anyResult = false;
    for (const EnvironmentCheck::Item &item : check->site())
        anyResult = anyResult || item.status != EnvironmentCheck::Status::running;
    const bool problems = check->hasSiteProblems();
    if (busy && !anyResult) {
        m_symbolName.clear();
        m_busy->show();
        m_icon->hide();
        m_text->setText(tr("Prüfe …"));
    } else {
        m_busy->hide();
        m_icon->show();
        m_symbolName = problems ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
        const QColor colour = SemanticColors::color(problems ? SemanticColor::orange : SemanticColor::green, palette());
        m_icon->setPixmap(SymbolIcon::icon(m_symbolName, colour).pixmap(16, 16));
        m_text->setText(problems ? tr("Nicht bereit") : tr("Bereit"));
    }
    setAccessibleName(problems ? tr("Website nicht bereit") : tr("Website bereit"));
    setToolTip(problems ? tr("Die Website ist nicht bereit – klicken zeigt, was fehlt")
                        : tr("Node, Astro und Schemas der Website prüfen"));
}

} // namespace Ravelsund
