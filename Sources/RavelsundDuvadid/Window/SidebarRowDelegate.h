#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

namespace Ravelsund {

// Draws one row of the sidebar or of the project file list: the symbol, the
// name elided at the end, and at the trailing edge the count badge or the
// blue dot; section headers as small secondary captions.
class SidebarRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Symbols in the accent colour (the sidebar) or the text colour (lists).
    void setTintedSymbols(bool tinted) { m_tinted = tinted; }
    // Room before the symbol (lists line their rows up with their header).
    void setLeadingPadding(int padding) { m_leading = padding; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QIcon symbol(const QString &name, const QColor &color) const;
    mutable QHash<QString, QIcon> m_icons;
    bool m_tinted = true;
    int m_leading = 6;
};

} // namespace Ravelsund
