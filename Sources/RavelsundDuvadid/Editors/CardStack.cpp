/*
 * Builds the frame that list-like editors fill: a header row, the note for the empty state and a
 * layout that cards are appended to. A subclass asks addCard for a bare card, puts its own title,
 * buttons and value row into the returned layouts, and reports through showEmpty whether there is
 * anything to show. The value binding, inner kind and environment are kept here for the subclass
 * to use; this code itself neither reads nor writes the value.
 */
#include "Editors/CardStack.h"

#include "Platform/SymbolIcon.h"
#include "Editors/CardFrame.h"
#include "Editors/ObjectEditor.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

CardStack::CardStack(const QString &label, const QString &addHelp, const QString &addName, FieldKind inner,
                     ValueBinding value, FieldEnvironment environment, QWidget *parent)
    : NestedEditor(parent), m_inner(std::move(inner)), m_value(std::move(value)),
      m_environment(std::move(environment))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    QLabel *title = ObjectEditor::titleLabel(label, this);
    title->setObjectName(QStringLiteral("fieldLabel"));
    header->addWidget(title);
    header->addStretch(1);
    QToolButton *addButton = iconButton(QStringLiteral("plus"), addHelp, this);
    addButton->setObjectName(QStringLiteral("addButton"));
    addButton->setAccessibleName(addName);
    // add is pure virtual here; calling it from the click handler defers it until the subclass has
    // been constructed.
    connect(addButton, &QToolButton::clicked, this, [this] { add(); });
    header->addWidget(addButton);
    layout->addLayout(header);
    m_empty = new QLabel(tr("leer"), this);
    m_empty->setObjectName(QStringLiteral("emptyNote"));
    QPalette palette = m_empty->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    m_empty->setPalette(palette);
    layout->addWidget(m_empty);
    // Cards get a layout of their own below the note, so appending to it keeps them in order
    // without counting the header and note.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    layout->addLayout(m_cards);
}

CardStack::Card CardStack::addCard()
{
    Card card;
    card.frame = new CardFrame(this);
    card.body = new QVBoxLayout(card.frame);
    card.body->setContentsMargins(12, 8, 12, 12);
    card.body->setSpacing(8);
    card.header = new QHBoxLayout;
    card.header->setSpacing(4);
    // The header is the first item of the body, so whatever the subclass adds to the body later
    // lands below it.
    card.body->addLayout(card.header);
    m_cards->addWidget(card.frame);
    return card;
}

void CardStack::showEmpty(bool empty)
{
    m_empty->setVisible(empty);
}

void CardStack::reveal(QWidget *card)
{
    QWidget *input = nullptr;
    // Depth first in the order they were made: the value's inputs come
    // after the card's header buttons.
    for (QWidget *child : card->findChildren<QWidget *>()) {
        // Visibility is asked relative to the card, because a card that was just added may not be
        // on screen yet. Buttons are passed over, so focus does not land on remove.
        if (qobject_cast<QAbstractButton *>(child) || !child->isVisibleTo(card) || !child->isEnabled()
            || !(child->focusPolicy() & Qt::TabFocus))
            continue;
        input = child;
        break;
    }
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(ancestor);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(card))
            continue;
        // The new card has no place yet until the layouts have run and the
        // scroll area has grown its page.
        if (QLayout *layout = scroll->widget()->layout())
            layout->activate();
        // A null receiver delivers the pending layout requests of all widgets, nested ones
        // included, so the positions used below are final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The input is scrolled to second: if the card is taller than the viewport, the input's
        // position wins over the card's.
        scroll->ensureWidgetVisible(card, 0, 24);
        if (input)
            scroll->ensureWidgetVisible(input, 0, 24);
        break;
    }
    // Outside the loop, so the input gets the focus even when no scroll area encloses the stack.
    if (input)
        input->setFocus(Qt::OtherFocusReason);
}

QToolButton *CardStack::iconButton(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, button));
    button->setProperty(SymbolIcon::symbolProperty, symbol);
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

Field CardStack::valueField() const
{
    return Field(tr("Wert"), m_inner, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
}

} // namespace Ravelsund
