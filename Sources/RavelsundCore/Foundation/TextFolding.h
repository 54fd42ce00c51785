#pragma once

#include <QString>

namespace Ravelsund::TextFolding {

// Folds full-width and half-width forms to their normal forms and letters
// with diacritics to their base letters (é → e, Ａ → A), independent of the
// user's locale. Letter case is kept.
QString foldDiacriticsAndWidth(const QString &text);

// The same, and upper case to lower case: the form in which searches compare.
QString fold(const QString &text);

} // namespace Ravelsund::TextFolding
