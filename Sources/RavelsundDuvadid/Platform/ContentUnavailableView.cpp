/*
 * Stacks a symbol, a title, a description and any added buttons in one column between two
 * stretches, which hold the group in the vertical middle. The first constructor builds the labels
 * empty; setContent() fills them and ends in paintSymbol(), which changeEvent() calls again for a
 * new palette. addButton() relies on the closing stretch being the layout's last item.
 */
#include "Platform/ContentUnavailableView.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

ContentUnavailableView::ContentUnavailableView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contentUnavailable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    layout->addSpacing(4);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_description->setPalette(secondary);
    // The full width, text centred: a wrapped label placed by alignment
    // gets a guessed width and loses its last lines.
    layout->addWidget(m_description);
    layout->addStretch(1);
}

// Delegates first, so the labels exist when setContent() writes to them.
ContentUnavailableView::ContentUnavailableView(const QString &symbol, const QString &title,
                                               const QString &description, QWidget *parent)
    : ContentUnavailableView(parent)
{
    setContent(symbol, title, description);
}

void ContentUnavailableView::setContent(const QString &symbol, const QString &title, const QString &description)
{
    // Stored before paintSymbol() below, which reads it; later palette changes draw from it too.
    m_symbol = symbol;
    m_title->setText(title);
    m_description->setText(description);
    // A hidden label takes no room in the layout, so a missing description leaves no gap under the
    // title.
    m_description->setVisible(!description.isEmpty());
    setAccessibleName(title);
    setAccessibleDescription(description);
    paintSymbol();
}

void ContentUnavailableView::showContent(const QString &symbol, const QString &title, const QString &description)
{
    setContent(symbol, title, description);
    show();
}

QPushButton *ContentUnavailableView::addButton(const QString &title)
{
    auto *button = new QPushButton(title, this);
    // Keeps Enter in a dialog from pressing this button just because it is an auto-default one.
    button->setAutoDefault(false);
    // The cast holds because the constructor installs a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Before the closing stretch, with a little air above.
    column->insertSpacing(column->count() - 1, 6);
    // The spacing has raised the count by one, so the index is worked out anew. For the first
    // button, six items become seven: the spacing went in at 5, the button goes in at 6 and the
    // stretch moves to 7. Later buttons land below earlier ones.
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

void ContentUnavailableView::changeEvent(QEvent *event)
{
    // The pixmap has its colour baked in and would keep the old one after a theme change.
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
    QWidget::changeEvent(event);
}

void ContentUnavailableView::paintSymbol()
{
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, palette());
    m_icon->setPixmap(SymbolIcon::icon(m_symbol, secondary).pixmap(48, 48));
    m_icon->setProperty(SymbolIcon::symbolProperty, m_symbol);
    // The view itself carries the title as its accessible name, so the picture needs none.
    m_icon->setAccessibleName(QString());
}

} // namespace Ravelsund
