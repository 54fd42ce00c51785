#pragma once

#include "Foundation/TextRange.h"

#include <QString>
#include <vector>

namespace Ravelsund::ProseWords {

// The words of the given prose ranges of a text that a spell checker should
// look at, in order: runs of letters, joined by single inner hyphens and
// apostrophes ("E-Mail", "geht's"). Left out: words of one letter, words
// with digits, and every word of a piece between blanks (or brackets and
// quotes) that is an address: it holds "://" or "@", or starts with "www.".
std::vector<TextRange> words(const QString &text, const std::vector<TextRange> &prose);

// The length of a front matter block at the very start of a text ("---" or
// "+++" lines around it, the closing line included), or 0 when there is none.
qsizetype frontMatterLength(const QString &text);

} // namespace Ravelsund::ProseWords
