#pragma once

#include "SyntaxLanguage.h"

struct TSLanguage;

namespace Ravelsund {

// The tree-sitter grammar of a language. Astro has none of its own: its
// templates are HTML (the front matter is handled by the language layer).
const TSLanguage *tsLanguage(SyntaxLanguage language);

} // namespace Ravelsund
