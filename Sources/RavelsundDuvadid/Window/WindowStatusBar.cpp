#include "Window/WindowStatusBar.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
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
    // Git mode: the draft summary with its symbol.
    m_gitSymbol = new QLabel(this);
    m_gitSymbol->setObjectName(QStringLiteral("gitInfoSymbol"));
    m_gitInfo = new QLabel(this);
    m_gitInfo->setObjectName(QStringLiteral("gitInfo"));
    m_gitInfo->setTextFormat(Qt::PlainText);
    m_gitInfo->setFont(callout);
    m_gitInfo->setPalette(secondary);
    row->addWidget(m_gitSymbol);
    row->addSpacing(-2);
    row->addWidget(m_gitInfo);
    connect(m_model, &SiteModel::statusChanged, this, &WindowStatusBar::refresh);
    connect(m_model, &SiteModel::gitInfoChanged, this, &WindowStatusBar::refresh);
    connect(m_model, &SiteModel::modeChanged, this, &WindowStatusBar::refresh);
    refresh();
}

QString WindowStatusBar::gitInfoText() const
{
    return m_gitInfo->isHidden() ? QString() : m_gitInfo->text();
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
    const QString &info = m_model->gitInfo();
    const bool git = m_model->mode() == SiteMode::Git && !info.isEmpty();
    if (git) {
        const QString symbol = info == tr("Alles veröffentlicht") ? QStringLiteral("checkmark.circle")
                                                                     : QStringLiteral("arrow.up.circle");
        m_gitSymbol->setProperty("symbol", symbol);
        m_gitSymbol->setPixmap(SymbolIcon::icon(symbol, SemanticColors::color(SemanticColor::secondaryText, palette()))
                                   .pixmap(QSize(13, 13), devicePixelRatioF()));
        m_gitInfo->setText(info);
    }
    m_gitSymbol->setVisible(git);
    m_gitInfo->setVisible(git);
    setVisible(!status.isEmpty() || git);
}

void WindowStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), SemanticColors::color(SemanticColor::sidebarBackground, palette()));
    painter.fillRect(QRect(0, 0, width(), 1), SemanticColors::color(SemanticColor::separator, palette()));
}

} // namespace Ravelsund
