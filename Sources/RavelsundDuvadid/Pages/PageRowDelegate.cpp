/*
 * Measures and paints the rows of the page tree from the roles that PageRow names. sizeHint and
 * paint share the fonts and the distances below, so a change to the layout has to be made in both.
 * Painting goes from the background to the symbol; a folder then needs just its name, while a page
 * gets its badge first, because the badge takes width from the two lines of text.
 */
#include "Pages/PageRowDelegate.h"

#include "Pages/PageRow.h"
#include "Platform/RowBackground.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace Ravelsund {

namespace {

constexpr int padY = 5;
constexpr int symbolColumn = 18;
constexpr int symbolSize = 15;
constexpr int spacing = 6;
constexpr int lineGap = 1;
constexpr int trailing = 12;

} // namespace

PageRowDelegate::PageRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QFont PageRowDelegate::captionFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

QFont PageRowDelegate::badgeFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(10);
    return font;
}

QIcon PageRowDelegate::symbolIcon(const QString &symbol, const QColor &color) const
{
    // The key holds the colour with its alpha, so two colours that differ only in opacity get an
    // icon each. Entries are never removed.
    const QString key = symbol + u'|' + color.name(QColor::HexArgb);
    auto found = m_icons.constFind(key);
    if (found == m_icons.cend())
        found = m_icons.insert(key, SymbolIcon::icon(symbol, color));
    return found.value();
}

QSize PageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics title(option.font);
    const QFontMetrics caption(captionFont(option.font));
    const int lines = title.height() + lineGap + caption.height();
    // With a title 16 pixels high and a caption of 13, a page row is 16 + 1 + 13 = 30 plus twice
    // 5, so 40; a folder row is max(16, 15) plus 10, so 26.
    const int height = index.data(PageRow::HasPage).toBool() ? lines : std::max(title.height(), symbolSize);
    // Detail line and badge are not counted in the width; paint elides the texts to the room there
    // is.
    const int width = symbolColumn + spacing + title.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return {width, padY + height + padY};
}

void PageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The title and both text colours used below come out of this call.
    const RowBackground row = RowBackground::draw(painter, opt);
    const QString &title = row.text;
    const QColor &text = row.primary;
    const QColor &secondary = row.secondary;
    const QPalette &palette = opt.palette;
    // Font, pen and render hint are changed below, so each way out of the method needs its
    // restore, the early return for folders too.
    painter->save();
    const bool hasPage = index.data(PageRow::HasPage).toBool();

    QRect area = opt.rect.adjusted(2, padY, -trailing, -padY);
    // In a row 40 pixels high starting at 0 the centre is 19, so the symbol begins at 19 - 7 + 1 =
    // 13 and ends at 27.
    const QRect symbolRect(area.left() + (symbolColumn - symbolSize) / 2, opt.rect.center().y() - symbolSize / 2 + 1,
                           symbolSize, symbolSize);
    symbolIcon(index.data(PageRow::Symbol).toString(), secondary).paint(painter, symbolRect);
    area.setLeft(area.left() + symbolColumn + spacing);

    const QFontMetrics metrics(opt.font);
    if (!hasPage) {
        painter->setFont(opt.font);
        painter->setPen(secondary);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(title, Qt::ElideRight, area.width()));
        painter->restore();
        return;
    }

    // The badge: a capsule at the trailing edge, centred on the row.
    const QString badge = index.data(PageRow::Badge).toString();
    if (!badge.isEmpty()) {
        const QFont font = badgeFont(opt.font);
        const QFontMetrics badgeMetrics(font);
        // Leaves 5 pixels on each side of the text and one above and below it.
        const QSize size(badgeMetrics.horizontalAdvance(badge) + 10, badgeMetrics.height() + 2);
        // QRect::right() is left + width - 1, hence the + 1: with a right edge of 187 and a width
        // of 50 the capsule runs from 138 to 187.
        const QRect capsule(area.right() - size.width() + 1, opt.rect.center().y() - size.height() / 2, size.width(),
                            size.height());
        QColor fill = SemanticColors::color(SemanticColor::yellow, palette);
        fill.setAlphaF(0.25f);
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(capsule), capsule.height() / 2.0, capsule.height() / 2.0);
        painter->fillPath(path, fill);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(capsule, Qt::AlignCenter, badge);
        // Both lines of text are elided to the narrowed area, so neither runs under the badge.
        area.setRight(capsule.left() - spacing);
    }

    // Title over the detail line.
    const QFont caption = captionFont(opt.font);
    const QFontMetrics captionMetrics(caption);
    // The two lines are centred as one block, which matters where the row is taller than sizeHint
    // asked for.
    const int block = metrics.height() + lineGap + captionMetrics.height();
    int y = opt.rect.top() + (opt.rect.height() - block) / 2;
    painter->setFont(opt.font);
    painter->setPen(text);
    painter->drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(title, Qt::ElideRight, area.width()));
    y += metrics.height() + lineGap;
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(area.left(), y, area.width(), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(index.data(PageRow::Detail).toString(), Qt::ElideMiddle, area.width()));
    painter->restore();
}

} // namespace Ravelsund
