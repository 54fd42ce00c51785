#pragma once

#include "Platform/SemanticColor.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QDialog;
class QFormLayout;
class QLabel;
class QObject;
class QPushButton;
class QScrollArea;
class QWidget;

namespace Ravelsund::CollectionWidgets {

// The small pieces the collection sheets and views are built from, so they
// share one look: the sheet title, captions, coloured notes, and the grouped
// form's section headers and cards.

QLabel *title(const QString &text, QWidget *parent);
// Caption size (11 px); coloured when a colour is given; wrapping.
QLabel *caption(const QString &text, QWidget *parent, std::optional<SemanticColor> color = std::nullopt);
// Sets a label's text colour.
void colour(QWidget *widget, SemanticColor color);
// A label with a system symbol before a wrapping text, in a colour.
QWidget *symbolLabel(const QString &symbol, const QString &text, SemanticColor color, QWidget *parent,
                     int pixelSize = 13);
// A section of a grouped form: the header above a card whose rows are added
// to the returned layout (the card is the layout's parent widget).
QBoxLayout *section(const QString &header, QBoxLayout *into, QWidget *parent);
// Shows a symbol label's text, or hides the row while there is none.
void setNote(QWidget *row, const std::optional<QString> &text);
// A two-column form of labels right-aligned before growing fields, added to
// a section's card.
QFormLayout *formIn(QBoxLayout *card);
// The column a sheet is laid out in: 20 px margins, 12 px between groups.
QBoxLayout *sheetColumn(QDialog *sheet);
// The sheet's bottom row: "Abbrechen" and the default button with the given
// title, right-aligned. Returns {cancel, confirm}.
std::pair<QPushButton *, QPushButton *> sheetButtons(const QString &confirmTitle, const QString &confirmName,
                                                     QBoxLayout *into, QDialog *sheet);
// A horizontal line between two rows of a card.
QWidget *rowSeparator(QWidget *parent);
// The frameless scroll area a view's page fills the width of.
QScrollArea *pageScroll(QWidget *parent);
// The caption under a page's cards, in line with their text.
QLabel *pageFooter(const QString &text, QWidget *page);
// Runs refresh once from the event loop, however often it is asked for
// before; queued is set meanwhile, and a refresh run in between that clears
// it makes the queued one do nothing.
void scheduleOnce(QObject *context, bool &queued, std::function<void()> refresh);

} // namespace Ravelsund::CollectionWidgets
