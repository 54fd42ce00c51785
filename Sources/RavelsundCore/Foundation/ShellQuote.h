#pragma once

#include <QString>
#include <QStringList>

namespace Ravelsund {

// One word for a POSIX shell command line (sh, bash, zsh): the text wrapped in
// single quotes, every single quote inside written as '\''. Whatever the text
// holds, the shell reads it back as exactly one word with exactly that text:
// no expansion, no globbing, no second command. The empty text becomes ''.
QString shellQuoted(const QString &text);

// Each text quoted as above, joined by single blanks.
QString shellQuoted(const QStringList &texts);

} // namespace Ravelsund
