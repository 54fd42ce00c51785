/*
 * Turns the parser's positions, a line and a UTF-8 column both counted from 1, into UTF-16
 * offsets. The constructor scans the text once and records each line's start, length and whether
 * it is pure ASCII; lookups read these parallel vectors by line index. The byte table of a line
 * with other characters is built at its first lookup and kept, so a const call may write to the
 * object.
 */
#include "EntryDocuments/TextPositions.h"

#include <algorithm>

namespace Ravelsund {

TextPositions::TextPositions(const QString &text) : m_text(text)
{
    // A text that ends in a line feed gets an empty last line, and an empty text has one line:
    // "a\n" gives the starts 0 and 2.
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = feed < 0 ? text.size() : feed;
        m_starts.push_back(start);
        m_lengths.push_back(end - start);
        bool ascii = true;
        for (qsizetype i = start; i < end && ascii; ++i)
            ascii = text[i].unicode() < 0x80;
        m_ascii.push_back(ascii);
        if (feed < 0)
            break;
        start = feed + 1;
    }
    m_unitsByByte.resize(m_starts.size());
}

QStringView TextPositions::line(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    return QStringView(m_text).mid(m_starts[size_t(index)], m_lengths[size_t(index)]);
}

qsizetype TextPositions::lineIndex(qsizetype offset) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return qMax<qsizetype>(0, qsizetype(after - m_starts.begin()) - 1);
}

const std::vector<uint32_t> &TextPositions::unitsByByte(qsizetype index) const
{
    std::vector<uint32_t> &table = m_unitsByByte[size_t(index)];
    // An empty table means not built yet; a built one holds at least its closing entry.
    if (!table.empty())
        return table;
    // Count UTF-16 units over the line's UTF-8 form (as QString::toUtf8
    // writes it: a lone surrogate becomes one byte). A byte inside a
    // character counts the units before that character.
    const QStringView text = line(index);
    table.reserve(size_t(text.size()) * 2 + 1);
    qsizetype units = 0;
    while (units < text.size()) {
        const char16_t unit = text[units].unicode();
        qsizetype width = 1;
        qsizetype step = 1;
        if (unit >= 0x80 && unit < 0x800) {
            width = 2;
        } else if (QChar::isHighSurrogate(unit) && units + 1 < text.size() &&
                   QChar::isLowSurrogate(text[units + 1].unicode())) {
            width = 4;
            step = 2;
        } else if (unit >= 0x800 && !QChar::isSurrogate(unit)) {
            width = 3;
        }
        table.insert(table.end(), size_t(width), uint32_t(units));
        units += step;
    }
    // The closing entry maps the line's byte length to its end: "é" gives 0, 0, 1.
    table.push_back(uint32_t(units));
    return table;
}

qsizetype TextPositions::offset(SourcePosition position) const
{
    const qsizetype index = qsizetype(position.line) - 1;
    if (index < 0 || index >= lineCount()) {
        if (m_starts.empty())
            return 0;
        return m_starts.back() + m_lengths.back();
    }
    const qsizetype bytes = qMax<qsizetype>(0, qsizetype(position.column) - 1);
    const qsizetype start = m_starts[size_t(index)];
    if (m_ascii[size_t(index)])
        return start + qMin(bytes, m_lengths[size_t(index)]);
    const std::vector<uint32_t> &table = unitsByByte(index);
    return start + qsizetype(table[size_t(qMin<qsizetype>(bytes, qsizetype(table.size()) - 1))]);
}

} // namespace Ravelsund
