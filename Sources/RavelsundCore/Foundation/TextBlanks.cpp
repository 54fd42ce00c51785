#include "Foundation/TextBlanks.h"

namespace Ravelsund::TextBlanks {

namespace {

template <typename IsBlank> QString trimmed(const QString &text, IsBlank isBlank)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString trimBlanksAndTabs(const QString &text)
{
    return trimmed(text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QString trimSpaceSeparatorsAndTabs(const QString &text)
{
    return trimmed(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

} // namespace Ravelsund::TextBlanks
