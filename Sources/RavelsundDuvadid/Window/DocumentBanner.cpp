#include "Window/DocumentBanner.h"

#include "Model/SiteModel.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace Ravelsund {

DocumentBanner::DocumentBanner(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("documentBanner"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    layout->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setPixmap(SymbolIcon::icon(QStringLiteral("exclamationmark.triangle"),
                                       SemanticColors::color(SemanticColor::orange, palette()))
                          .pixmap(16, 16));
    m_icon->setProperty(SymbolIcon::symbolProperty, QStringLiteral("exclamationmark.triangle"));
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text, 1);
    m_first = new QPushButton(this);
    m_second = new QPushButton(this);
    layout->addWidget(m_first, 0, Qt::AlignVCenter);
    layout->addWidget(m_second, 0, Qt::AlignVCenter);
    connect(m_first, &QPushButton::clicked, this, &DocumentBanner::first);
    connect(m_second, &QPushButton::clicked, this, &DocumentBanner::second);
    for (auto signal : {&SiteModel::changedOnDiskChanged, &SiteModel::selectedEntryChanged})
        connect(m_model, signal, this, &DocumentBanner::refresh);
    refresh();
}

void DocumentBanner::refresh()
{
    const bool deleted = m_model->deletedOnDisk();
    const bool changed = m_model->changedOnDisk();
    setVisible(m_model->selectedEntry() && (deleted || changed));
    if (deleted) {
        m_text->setText(tr("Die Datei wurde von einem anderen Programm gelöscht oder umbenannt. Deine Änderungen "
                           "sind nur hier im Editor."));
        m_first->setText(tr("Neu sichern"));
        m_second->setText(tr("Verwerfen"));
    } else {
        m_text->setText(tr("Die Datei wurde von einem anderen Programm geändert. Deine Änderungen sind noch nicht "
                           "gesichert."));
        m_first->setText(tr("Neu laden"));
        m_second->setText(tr("Meine Fassung behalten"));
    }
}

void DocumentBanner::first()
{
    // Deleted: written anew at its place; changed: the other version read,
    // the edits dropped.
    if (m_model->deletedOnDisk())
        m_model->launch(this, m_model->keepEdits());
    else
        m_model->launch(this, m_model->discardEdits());
}

void DocumentBanner::second()
{
    if (m_model->deletedOnDisk())
        m_model->launch(this, m_model->discardEdits());
    else
        m_model->launch(this, m_model->keepEdits());
}

void DocumentBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = SemanticColors::color(SemanticColor::orange, palette());
    tint.setAlphaF(0.12f);
    painter.fillRect(rect(), tint);
    painter.fillRect(QRect(0, height() - 1, width(), 1), SemanticColors::color(SemanticColor::separator, palette()));
}

} // namespace Ravelsund
