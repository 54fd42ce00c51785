/*
 * Lays out a title over a count, with a plate of icon buttons beside them and an initially empty
 * layout underneath for the owner's rows. Texts live in the labels themselves, so the getters read
 * back what the setters stored. The plate stays hidden until addButton() puts the first button on
 * it.
 */
#include "Window/ListHeader.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// A one-line label that ends a text too long for it with "…".
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Shortens the text only while painting, so text() keeps the full title and each repaint fits
    // it to the current width. QLabel's own painting is replaced, so the text is drawn plain, on
    // one line.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

} // namespace

ListHeader::ListHeader(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 6);
    outer->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("listTitle"));
    QFont headline = m_title->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    m_title->setMinimumWidth(40);
    // With its size hint ignored, a long title cannot force the header wider; the layout may
    // shrink it down to the 40 pixels set above.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("listCount"));
    QFont caption = m_count->font();
    caption.setPixelSize(11);
    m_count->setFont(caption);
    QPalette secondary = m_count->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_count->setPalette(secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_count);
    // Stretch 1 here against 0 for the button group gives the texts the spare width and keeps the
    // buttons at the trailing edge.
    row->addLayout(texts, 1);

    // The buttons on a soft rounded plate.
    m_group = new QWidget(this);
    m_group->setObjectName(QStringLiteral("listButtons"));
    m_group->setAttribute(Qt::WA_StyledBackground);
    QColor plate = SemanticColors::color(SemanticColor::cardBackground, palette());
    QColor border = SemanticColors::color(SemanticColor::separator, palette());
    // The id selector keeps the border and background off the buttons inside. HexArgb preserves
    // transparency: black at alpha 128 is written as #80000000.
    m_group->setStyleSheet(QStringLiteral("#listButtons { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(plate.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    m_buttons = new QHBoxLayout(m_group);
    m_buttons->setContentsMargins(6, 2, 6, 2);
    m_buttons->setSpacing(4);
    m_group->hide();
    row->addWidget(m_group, 0, Qt::AlignVCenter);
    outer->addLayout(row);

    m_below = new QVBoxLayout;
    m_below->setSpacing(6);
    outer->addLayout(m_below);
}

void ListHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    // The tooltip holds the whole title, which the label may show cut off.
    m_title->setToolTip(title);
}

void ListHeader::setCount(const QString &count)
{
    m_count->setText(count);
}

QString ListHeader::title() const
{
    return m_title->text();
}

QString ListHeader::count() const
{
    return m_count->text();
}

// The button is a child of the plate, which owns it; the caller gets the pointer to connect its
// actions. Buttons line up in the order of the calls.
QToolButton *ListHeader::addButton(const QString &symbol, const QString &name, const QString &help)
{
    auto *button = new QToolButton(m_group);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, button));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(30, 26);
    button->setAccessibleName(name);
    button->setToolTip(help);
    // Reachable with the Tab key, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    m_buttons->addWidget(button);
    m_group->show();
    return button;
}

} // namespace Ravelsund
