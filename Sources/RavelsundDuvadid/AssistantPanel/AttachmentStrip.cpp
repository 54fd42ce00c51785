/*
 * Builds a fixed-height row of square thumbnails from a list of file paths and reports which one
 * the user wants gone. A click on a remove button does not alter the row by itself: the path goes
 * out as a signal, the owner takes it off its own list and hands the shortened list to setFiles,
 * which then rebuilds the row.
 */
#include "AssistantPanel/AttachmentStrip.h"

#include "Platform/SymbolIcon.h"
#include "Media/MediaThumbnail.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

namespace Ravelsund {

namespace {
constexpr int side = 54;
}

AttachmentStrip::AttachmentStrip(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("attachmentStrip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // 54 for a thumbnail plus the row's top margin of 8 gives 62, so one row fits exactly.
    setFixedHeight(side + 8);
    viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_items = new QHBoxLayout(m_row);
    m_items->setContentsMargins(10, 8, 10, 0);
    m_items->setSpacing(8);
    m_items->addStretch(1);
    setWidget(m_row);
}

void AttachmentStrip::setFiles(const QStringList &files)
{
    // ClaudePanel calls this on each change of the prompt text too; an equal list keeps the
    // existing thumbnails.
    if (files == m_files)
        return;
    m_files = files;
    // The stretch from the constructor is the last item and must survive, since it keeps the
    // thumbnails at the left. takeAt hands over the layout item alone, so its widget is deleted
    // separately.
    while (m_items->count() > 1) {
        QLayoutItem *item = m_items->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const QString &file : files) {
        auto *thumbnail = new MediaThumbnail(QSize(side, side), false, m_row);
        thumbnail->setObjectName(QStringLiteral("attachment"));
        thumbnail->setFixedSize(side, side);
        thumbnail->setCornerRadius(6);
        thumbnail->setFile(file);
        thumbnail->setToolTip(QFileInfo(file).fileName());
        auto *remove = new QToolButton(thumbnail);
        remove->setObjectName(QStringLiteral("removeAttachment"));
        remove->setAutoRaise(true);
        remove->setAccessibleName(tr("Entfernen"));
        remove->setToolTip(tr("Entfernen"));
        remove->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), QColor(255, 255, 255)));
        remove->setProperty(SymbolIcon::symbolProperty, QStringLiteral("xmark.circle.fill"));
        remove->setIconSize(QSize(14, 14));
        remove->setStyleSheet(
            QStringLiteral("QToolButton { background: rgba(0,0,0,153); border-radius: 9px; border: none; }"));
        remove->setFixedSize(18, 18);
        // Top right corner, 2 pixels in: x = 54 - 18 - 2 = 34.
        remove->move(side - 18 - 2, 2);
        connect(remove, &QToolButton::clicked, this, [this, file] { emit removeRequested(file); });
        m_items->insertWidget(at++, thumbnail);
    }
}

} // namespace Ravelsund
