#pragma once

#include <QColor>

class QPalette;

namespace Ravelsund {

// The application's colours by meaning, each with a light and a dark value.
// Dark values are taken when the palette's window colour is dark (Qt 6.4
// has no colour-scheme query of its own).
enum class SemanticColor {
    secondaryText,   // captions, counts, notes
    tertiaryText,    // hints below captions
    tint,            // the accent: changed marks, links
    red,             // errors, failed phases
    orange,          // warnings
    green,           // success
    blue,            // unpublished marks
    yellow,          // highlights
    sidebarBackground,
    contentBackground,
    cardBackground,  // cards inside the content (nested editors, the opening card)
    separator,
    codeBackground,  // code spans and blocks in the Markdown editor
    pink,            // syntax colouring: keywords
    purple,          // syntax colouring: numbers and constants
    teal,            // syntax colouring: types and properties
    indigo,          // syntax colouring: functions
};

namespace SemanticColors {

bool isDark(const QPalette &palette);
QColor color(SemanticColor role, bool dark);
QColor color(SemanticColor role, const QPalette &palette);

} // namespace SemanticColors

} // namespace Ravelsund
