#include "EntryDocuments/TextPositions.h"

namespace Ravelsund {

TextPositions::TextPositions(const QString &text) : m_text(text)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        m_starts.push_back(start);
        m_lengths.push_back((feed < 0 ? text.size() : feed) - start);
        if (feed < 0)
            break;
        start = feed + 1;
    }
}

QStringView TextPositions::line(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    return QStringView(m_text).mid(m_starts[size_t(index)], m_lengths[size_t(index)]);
}

qsizetype TextPositions::offset(SourcePosition position) const
{
    const qsizetype index = qsizetype(position.line) - 1;
    if (index < 0 || index >= lineCount()) {
        if (m_starts.empty())
            return 0;
        return m_starts.back() + m_lengths.back();
    }
    const QStringView text = line(index);
    const qsizetype bytes = qMax<qsizetype>(0, qsizetype(position.column) - 1);
    // Count UTF-16 units over the first `bytes` bytes of the line's UTF-8
    // form (as QString::toUtf8 writes it: a lone surrogate becomes '?').
    qsizetype seen = 0;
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
        if (seen + width > bytes)
            break;
        seen += width;
        units += step;
    }
    return m_starts[size_t(index)] + units;
}

} // namespace Ravelsund
