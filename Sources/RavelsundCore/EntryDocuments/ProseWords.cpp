#include "EntryDocuments/ProseWords.h"

namespace Ravelsund::ProseWords {

namespace {

bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark() || c.isDigit();
}

bool isJoiner(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Where an address ends: blanks, and the brackets and quotes Markdown and
// prose put around one.
bool isBlank(QChar c)
{
    return c.isSpace() || QStringView(u"()[]<>\"").contains(c);
}

// Whether the blank-separated piece around `at` is an address.
bool inAddress(QStringView text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && !isBlank(text[start - 1]))
        --start;
    qsizetype end = at;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    const QStringView piece = text.sliced(start, end - start);
    return piece.contains(u"://") || piece.contains(u'@') || piece.startsWith(u"www.", Qt::CaseInsensitive);
}

} // namespace

std::vector<TextRange> words(const QString &text, const std::vector<TextRange> &prose)
{
    std::vector<TextRange> result;
    const QStringView all(text);
    for (const TextRange &range : prose) {
        const qsizetype from = qBound<qsizetype>(0, range.location, text.size());
        const qsizetype to = qBound<qsizetype>(from, range.end(), text.size());
        qsizetype i = from;
        while (i < to) {
            if (!isWordLetter(all[i])) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            bool digits = false;
            qsizetype letters = 0;
            while (i < to) {
                if (isWordLetter(all[i])) {
                    digits = digits || all[i].isDigit();
                    letters += all[i].isMark() ? 0 : 1;
                    ++i;
                } else if (isJoiner(all[i]) && i + 1 < to && isWordLetter(all[i + 1]) && i > start) {
                    ++i;
                } else {
                    break;
                }
            }
            if (digits || letters < 2 || inAddress(all, start))
                continue;
            result.push_back({start, i - start});
        }
    }
    return result;
}

qsizetype frontMatterLength(const QString &text)
{
    for (const QStringView fence : {QStringView(u"---"), QStringView(u"+++")}) {
        if (!text.startsWith(fence))
            continue;
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        if (lineEnd < 0 || QStringView(text).first(lineEnd).trimmed() != fence)
            continue;
        while (lineEnd >= 0) {
            const qsizetype start = lineEnd + 1;
            lineEnd = text.indexOf(QLatin1Char('\n'), start);
            const QStringView line = QStringView(text).sliced(start, (lineEnd < 0 ? text.size() : lineEnd) - start);
            if (line.trimmed() == fence)
                return lineEnd < 0 ? text.size() : lineEnd + 1;
        }
        return 0;
    }
    return 0;
}

} // namespace Ravelsund::ProseWords
