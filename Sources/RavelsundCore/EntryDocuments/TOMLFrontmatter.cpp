/*
 * Looks for the plus signs that open TOML front matter, past leading byte-order marks.
 */
#include "EntryDocuments/TOMLFrontmatter.h"

namespace Ravelsund {

bool hasTOMLFrontmatter(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QChar(0xFEFF))
        ++start;
    return QStringView(text).mid(start).startsWith(u"+++");
}

} // namespace Ravelsund
