#include "Preview/ToolsCheckView.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/HelpButton.h"
#include "Platform/Launch.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/EnvironmentRow.h"
#include "Platform/BusyIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

ToolsCheckView::ToolsCheckView(QWidget *parent) : QWidget(parent), m_check(new EnvironmentCheck(nullptr, this))
{
    setObjectName(QStringLiteral("toolsCheckView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(8);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    column->addLayout(m_rows);
    auto *footer = new QLabel(m_check->shellNote(), this);
    footer->setObjectName(QStringLiteral("shellNote"));
    connect(m_check, &EnvironmentCheck::itemsChanged, footer, [this, footer] { footer->setText(m_check->shellNote()); });
    footer->setWordWrap(true);
    QFont font = footer->font();
    font.setPixelSize(11);
    footer->setFont(font);
    QPalette palette = footer->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, this->palette()));
    footer->setPalette(palette);
    column->addWidget(footer);
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 10, 0, 10);
    bottom->setSpacing(8);
    bottom->addWidget(new HelpButton(QStringLiteral("installation/"), this));
    m_busy = new BusyIndicator(14, this);
    bottom->addWidget(m_busy);
    bottom->addStretch(1);
    m_recheck = new QPushButton(SymbolIcon::icon(QStringLiteral("arrow.clockwise"), this), tr("Erneut prüfen"), this);
    connect(m_recheck, &QPushButton::clicked, this, [this] { launch(this, m_check->run(std::nullopt), {}); });
    bottom->addWidget(m_recheck);
    column->addLayout(bottom);

    connect(m_check, &EnvironmentCheck::itemsChanged, this, &ToolsCheckView::rebuildRows);
    connect(m_check, &EnvironmentCheck::isRunningChanged, this, &ToolsCheckView::showBusy);
    rebuildRows();
    showBusy();
}

void ToolsCheckView::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const EnvironmentCheck::Item &item : m_check->global())
        m_rows->addWidget(new EnvironmentRow(item, m_check, std::nullopt, this));
}

void ToolsCheckView::showBusy()
{
    m_busy->setVisible(m_check->isRunning());
    m_recheck->setEnabled(!m_check->isRunning());
}

void ToolsCheckView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    launch(this, m_check->run(std::nullopt), {});
}

} // namespace Ravelsund
