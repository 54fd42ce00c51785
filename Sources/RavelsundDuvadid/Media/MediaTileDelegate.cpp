#include "Media/MediaTileDelegate.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Media/MediaThumbnail.h"

#include <QApplication>
#include <QPainter>

namespace Ravelsund {

namespace {

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

} // namespace

MediaTileDelegate::MediaTileDelegate(QSize thumbnail, qreal dimmed, QObject *parent)
    : QStyledItemDelegate(parent), m_thumbnail(thumbnail), m_dimmed(dimmed)
{
}

QSize MediaTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int line = QFontMetrics(captionFont(option.font)).height();
    return {m_thumbnail.width(), m_thumbnail.height() + 4 + line + 2 + line};
}

QPixmap MediaTileDelegate::frame(const QColor &color, qreal width, qreal ratio) const
{
    const QString key = QString::number(color.rgba()) + u'|' + QString::number(width) + u'|' + QString::number(ratio);
    if (const auto found = m_frames.constFind(key); found != m_frames.constEnd())
        return *found;
    QPixmap made(m_thumbnail * ratio);
    made.setDevicePixelRatio(ratio);
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color);
    pen.setWidthF(width);
    painter.setPen(pen);
    const qreal inset = width / 2;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_thumbnail)).adjusted(inset, inset, -inset, -inset), 6, 6);
    painter.end();
    if (m_frames.size() > 16)
        m_frames.clear();
    m_frames.insert(key, made);
    return made;
}

QString MediaTileDelegate::elided(const QFontMetrics &metrics, const QFont &font, const QString &text,
                                  Qt::TextElideMode mode) const
{
    if (font != m_elidedFont) {
        m_elided.clear();
        m_elidedFont = font;
    }
    const QString key = QString::number(int(mode)) + u'|' + text;
    if (const QString *found = m_elided.object(key))
        return *found;
    const QString made = metrics.elidedText(text, mode, m_thumbnail.width());
    m_elided.insert(key, new QString(made));
    return made;
}

QRect MediaTileDelegate::thumbnailRect(const QRect &tile) const
{
    return {tile.left() + (tile.width() - m_thumbnail.width()) / 2, tile.top(), m_thumbnail.width(),
            m_thumbnail.height()};
}

void MediaTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool used = index.data(UsedRole).isValid() ? index.data(UsedRole).toBool() : true;
    painter->setOpacity(used ? 1.0 : m_dimmed);
    const QPalette &palette = option.palette;
    const QRect frame = thumbnailRect(option.rect);
    const QString file = index.data(FileRole).toString();
    const bool folder = index.data(FolderRole).toBool();

    if (folder) {
        const QColor tint = SemanticColors::color(SemanticColor::tint, palette);
        const QRect symbol(frame.center().x() - 22, frame.center().y() - 22, 44, 44);
        SymbolIcon::icon(QStringLiteral("folder.fill"), tint).paint(painter, symbol);
    } else {
        // Symbols stay inside the frame; a picture takes its rounded corners.
        if (file.isEmpty()) {
            const QRect symbol = frame.adjusted(10, 10, -10, -10);
            SymbolIcon::icon(QStringLiteral("questionmark.square.dashed"), palette.color(QPalette::PlaceholderText))
                .paint(painter, symbol);
        } else {
            MediaThumbnail::paintFile(*painter, QRectF(frame), file, m_thumbnail, false, palette, 6);
        }
        const bool selected = index.data(SelectedRole).toBool();
        const QColor border = selected ? SemanticColors::color(SemanticColor::tint, palette)
                                       : SemanticColors::color(SemanticColor::separator, palette);
        painter->drawPixmap(frame.topLeft(), this->frame(border, selected ? 2 : 1, painter->device()->devicePixelRatioF()));
    }

    const QFont font = captionFont(option.font);
    const QFontMetrics metrics(font);
    painter->setFont(font);
    const int width = m_thumbnail.width();
    QRect line(option.rect.left() + (option.rect.width() - width) / 2, frame.bottom() + 1 + 4, width, metrics.height());
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                      elided(metrics, font, index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle));
    const QString caption = index.data(CaptionRole).toString();
    if (!caption.isEmpty()) {
        line.translate(0, metrics.height() + 2);
        painter->setPen(SemanticColors::color(SemanticColor::secondaryText, palette));
        // A folder is cut at its start, so its end stays readable.
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                          elided(metrics, font, caption, folder ? Qt::ElideRight : Qt::ElideLeft));
    }
    painter->restore();
}

} // namespace Ravelsund
