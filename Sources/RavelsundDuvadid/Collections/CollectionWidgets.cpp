/*
 * Builds the labels, cards, button rows and scroll areas that the collection sheets are put
 * together from, so that margins, font sizes and colours are set in one place. Nothing is kept
 * between calls: a new piece belongs to the widget or layout passed in, and the caller places it.
 * Parts inside a composed row are found again by object name, which makes those names part of the
 * contract: setNote looks for the "text" label that symbolLabel creates. scheduleOnce stands apart
 * from the widgets and merges repeated refresh requests through a flag the caller owns.
 */
#include "Collections/CollectionWidgets.h"

#include "Platform/SymbolIcon.h"
#include "Editors/CardFrame.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace Ravelsund::CollectionWidgets {

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("title"));
    QFont font = label->font();
    font.setPixelSize(17);
    font.setBold(true);
    label->setFont(font);
    return label;
}

void setNote(QWidget *row, const std::optional<QString> &text)
{
    // The row must contain a label named "text". Without a text the label keeps its old words,
    // which the hidden row does not show.
    if (text)
        row->findChild<QLabel *>(QStringLiteral("text"))->setText(*text);
    row->setVisible(text.has_value());
}

QFormLayout *formIn(QBoxLayout *card)
{
    auto *fields = new QFormLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The form layout is created without a parent; adding it here gives it to the card's layout,
    // so controls added to it become children of the card.
    card->addLayout(fields);
    return fields;
}

QBoxLayout *sheetColumn(QDialog *sheet)
{
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(12);
    return outer;
}

std::pair<QPushButton *, QPushButton *> sheetButtons(const QString &confirmTitle, const QString &confirmName,
                                                     QBoxLayout *into, QDialog *sheet)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QDialog::tr("Abbrechen"), sheet);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Buttons in a dialog are auto-default, so a focused cancel button would otherwise take the
    // Enter key from the confirm button.
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(confirmTitle, sheet);
    confirm->setObjectName(confirmName);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    into->addLayout(buttons);
    return {cancel, confirm};
}

void colour(QWidget *widget, SemanticColor color)
{
    // Starting from the widget's own palette keeps its other roles. The colour is resolved here
    // once, so a later palette change needs another call.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(color, widget->palette()));
    widget->setPalette(palette);
}

QLabel *caption(const QString &text, QWidget *parent, std::optional<SemanticColor> color)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (color)
        colour(label, *color);
    return label;
}

QWidget *symbolLabel(const QString &symbol, const QString &text, SemanticColor color, QWidget *parent, int pixelSize)
{
    auto *box = new QWidget(parent);
    box->setProperty("symbol", symbol);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("symbol"));
    const QColor tint = SemanticColors::color(color, parent ? parent->palette() : QPalette());
    // The symbol is one pixel larger than the text: 14 for the default size of 13.
    icon->setPixmap(SymbolIcon::icon(symbol, tint).pixmap(pixelSize + 1, pixelSize + 1));
    icon->setAlignment(Qt::AlignTop);
    icon->setContentsMargins(0, 1, 0, 0);
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    colour(label, color);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

QBoxLayout *section(const QString &header, QBoxLayout *into, QWidget *parent)
{
    // An empty header gives a bare card, which the sheets use for their first group.
    if (!header.isEmpty()) {
        auto *label = new QLabel(header, parent);
        label->setObjectName(QStringLiteral("sectionHeader"));
        QFont font = label->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        colour(label, SemanticColor::secondaryText);
        label->setContentsMargins(8, 0, 0, 0);
        into->addWidget(label);
    }
    auto *card = new CardFrame(parent);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    into->addWidget(card);
    return layout;
}

QWidget *rowSeparator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // A child widget does not paint its Window colour by itself; without this the line would be
    // invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, SemanticColors::color(SemanticColor::separator, parent->palette()));
    line->setPalette(palette);
    return line;
}

QScrollArea *pageScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QLabel *pageFooter(const QString &text, QWidget *page)
{
    QLabel *footer = caption(text, page, SemanticColor::secondaryText);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setContentsMargins(8, 0, 8, 0);
    return footer;
}

void scheduleOnce(QObject *context, bool &queued, std::function<void()> refresh)
{
    if (queued)
        return;
    // Nothing here clears the flag again: refresh has to do it, or later requests are dropped. The
    // flag is captured by reference and must live as long as context, whose destruction cancels
    // the timer.
    queued = true;
    QTimer::singleShot(0, context, [&queued, refresh = std::move(refresh)] {
        if (queued)
            refresh();
    });
}

} // namespace Ravelsund::CollectionWidgets
