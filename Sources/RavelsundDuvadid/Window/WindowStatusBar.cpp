#include "Window/WindowStatusBar.h"

#include "Platform/SemanticColor.h"
#include "Model/SiteModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace Ravelsund {

WindowStatusBar::WindowStatusBar(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("statusBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setMinimumWidth(0);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont callout = m_status->font();
    callout.setPixelSize(12);
    m_status->setFont(callout);
    QPalette secondary = m_status->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_status->setPalette(secondary);
    row->addWidget(m_status, 1);
    connect(m_model, &SiteModel::statusChanged, this, &WindowStatusBar::refresh);
    refresh();
}

QString WindowStatusBar::statusText() const
{
    return m_status->text();
}

void WindowStatusBar::refresh()
{
    const QString &status = m_model->status();
    m_status->setText(status);
    m_status->setToolTip(status);
    setAccessibleName(status);
    setVisible(!status.isEmpty());
}

void WindowStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), SemanticColors::color(SemanticColor::sidebarBackground, palette()));
    painter.fillRect(QRect(0, 0, width(), 1), SemanticColors::color(SemanticColor::separator, palette()));
}

} // namespace Ravelsund
