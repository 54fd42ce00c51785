/*
 * Paints sidebar and file list rows straight from the model's row roles and sets their heights.
 * For an ordinary row paint lets the style draw the panel, then works inwards over one shrinking
 * rectangle: the symbol takes its left end, the badge or dot its right end, and the name is elided
 * into what is left. The order of these steps therefore decides the layout. Symbols come from a
 * cache that fills while painting, which is why it can change inside const methods.
 */
#include "Window/SidebarRowDelegate.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Window/RowRoles.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace Ravelsund {

namespace {

constexpr int iconSize = 16;
constexpr int rowHeight = 28;
constexpr int sectionHeight = 30;

} // namespace

// The key joins name and colour with alpha, so one symbol in tint, text and selection colour makes
// three entries. Entries are never removed; a new palette colour simply adds further ones.
QIcon SidebarRowDelegate::symbol(const QString &name, const QColor &color) const
{
    const QString key = name + u'|' + color.name(QColor::HexArgb);
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.insert(key, SymbolIcon::icon(name, color));
    return *found;
}

// A width of 160 stands in while the option carries no rectangle yet. The heights differ by row
// kind, so a view using this delegate must not assume uniform row heights.
QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool section = index.data(RowRoles::Section).toBool();
    return {option.rect.width() > 0 ? option.rect.width() : 160, section ? sectionHeight : rowHeight};
}

void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // Fills the copy with the index's text, font and state; the caller's option is const and stays
    // as it was.
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QPalette &palette = opt.palette;
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, palette);
    painter->save();

    if (index.data(RowRoles::Section).toBool()) {
        QFont font = opt.font;
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(secondary);
        const QRect text = opt.rect.adjusted(4, 0, -4, -4);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                          QFontMetrics(font).elidedText(opt.text, Qt::ElideRight, text.width()));
        // This early exit needs its own restore to match the save above, as would any further
        // return added here.
        painter->restore();
        return;
    }

    // Background and selection as the style draws them, without its text.
    opt.text.clear();
    opt.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const bool dimmed = index.data(RowRoles::Secondary).toBool();
    // Selection wins over dimming: a secondary row turns grey only while it is not selected, so
    // its text keeps its contrast on the highlight.
    QColor textColor = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    if (dimmed && !selected)
        textColor = secondary;
    QRect rest = opt.rect.adjusted(m_leading, 0, -8, 0);

    const QString symbolName = index.data(RowRoles::Symbol).toString();
    if (!symbolName.isEmpty()) {
        // In a row from y 0 to 27 the centre is 13, so the symbol covers 6 to 21 and leaves 6
        // pixels above and below.
        const QRect iconRect(rest.left(), rest.center().y() - iconSize / 2 + 1, iconSize, iconSize);
        QColor iconColor = textColor;
        if (m_tinted && !selected && !dimmed)
            iconColor = SemanticColors::color(SemanticColor::tint, palette);
        symbol(symbolName, iconColor).paint(painter, iconRect);
        rest.setLeft(iconRect.right() + 8);
    }

    // The trailing badge or dot.
    const qsizetype count = index.data(RowRoles::Count).toLongLong();
    QFont badgeFont = opt.font;
    badgeFont.setPixelSize(11);
    if (count > 0) {
        const QString number = QLocale().toString(count);
        const QFontMetrics metrics(badgeFont);
        // At least 20 wide, so a single digit still gets a pill and not a narrow sliver.
        const int width = std::max(metrics.horizontalAdvance(number) + 12, 20);
        // QRect::right() is the last pixel inside, hence the + 1 that makes the badge end exactly
        // at the rest's edge. The corner radius of 8.5 is half the height of 17, which rounds the
        // ends fully.
        const QRect badge(rest.right() - width + 1, rest.center().y() - 8, width, 17);
        QColor fill = selected ? palette.color(QPalette::HighlightedText) : secondary;
        fill.setAlphaF(selected ? 0.25 : 0.16);
        QPainterPath pill;
        pill.addRoundedRect(badge, 8.5, 8.5);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(pill, fill);
        painter->setFont(badgeFont);
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : secondary);
        painter->drawText(badge, Qt::AlignCenter, number);
        // The name must end before the badge; without this the elision below would let it run
        // underneath.
        rest.setRight(badge.left() - 6);
    } else if (index.data(RowRoles::Dot).toBool()) {
        // Only reached without a positive count, so a row shows a badge or a dot, not both.
        const QRect dot(rest.right() - 5, rest.center().y() - 2, 6, 6);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(SemanticColors::color(SemanticColor::blue, palette));
        painter->drawEllipse(dot);
        rest.setRight(dot.left() - 6);
    }

    painter->setFont(opt.font);
    painter->setPen(textColor);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, rest.width()));
    painter->restore();
}

} // namespace Ravelsund
