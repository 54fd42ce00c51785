#pragma once

#include <QIcon>
#include <QString>

class QColor;
class QWidget;

namespace Ravelsund::SymbolIcon {

// The name of the widget property that keeps the symbol a widget shows, so
// tests and accessibility checks can read it back.
inline constexpr const char *symbolProperty = "symbolName";

// The icon drawn for a symbol name ("exclamationmark.triangle", "lock.doc", …)
// in the given colour. The SVGs come from the application bundle's Icons
// folder; an unknown name gives a null icon.
QIcon icon(const QString &symbolName, const QColor &color);

// The same in the palette's text colour of the widget (disabled state in the
// disabled text colour), and the symbol name recorded on the widget.
QIcon icon(const QString &symbolName, QWidget *owner);

// Whether the bundle has a picture for this symbol name.
bool exists(const QString &symbolName);

} // namespace Ravelsund::SymbolIcon
