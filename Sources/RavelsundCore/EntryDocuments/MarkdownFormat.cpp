#include "EntryDocuments/MarkdownFormat.h"

#include <QRegularExpression>
#include <QStringList>

namespace Ravelsund::MarkdownFormat {

namespace {

// The selection inside the text, so that no input can reach past its ends.
TextRange clamped(TextRange selection, const QString &text)
{
    const qsizetype location = qBound<qsizetype>(0, selection.location, text.size());
    const qsizetype end = qBound(location, selection.location + qMax<qsizetype>(0, selection.length), text.size());
    return {location, end - location};
}

bool markerAt(const QString &text, qsizetype position, Inline format)
{
    const QString m = marker(format);
    if (position < 0 || position + m.size() > text.size() || QStringView(text).mid(position, m.size()) != m)
        return false;
    if (format == Inline::Emphasis) {
        // The stars of bold text are no emphasis markers.
        if (position > 0 && text[position - 1] == QLatin1Char('*'))
            return false;
        if (position + 1 < text.size() && text[position + 1] == QLatin1Char('*'))
            return false;
    }
    return true;
}

bool isBlank(QStringView line)
{
    for (const QChar c : line) {
        if (c != QLatin1Char('\t') && c.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

QString prefixOf(const QString &line)
{
    const QRegularExpressionMatch match = blockPrefix().match(line);
    return match.hasMatch() ? match.captured(0) : QString();
}

// The prefix the block type writes; a numbered list's line gets the number.
QString prefixFor(const Block &block, int number)
{
    switch (block.tag) {
    case Block::Heading:
        return QString(block.level, QLatin1Char('#')) + QLatin1Char(' ');
    case Block::BulletList:
        return QStringLiteral("- ");
    case Block::NumberedList:
        return QString::number(number) + QLatin1String(". ");
    case Block::Quote:
        return QStringLiteral("> ");
    case Block::Paragraph:
        break;
    }
    return {};
}

bool hasPrefix(const Block &block, const QString &prefix)
{
    switch (block.tag) {
    case Block::NumberedList: {
        static const QRegularExpression number(QStringLiteral("^\\d+[.)] $"),
                                               QRegularExpression::UseUnicodePropertiesOption);
        return number.match(prefix).hasMatch();
    }
    case Block::Paragraph:
        return false;
    default:
        return prefix == prefixFor(block, 0);
    }
}

} // namespace

QString marker(Inline format)
{
    switch (format) {
    case Inline::Strong:
        return QStringLiteral("**");
    case Inline::Emphasis:
        return QStringLiteral("*");
    case Inline::Code:
        return QStringLiteral("`");
    case Inline::Strikethrough:
        return QStringLiteral("~~");
    }
    return {};
}

const QRegularExpression &blockPrefix()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:#{1,6} |> ?|[-*+] |\\d+[.)] )"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

TextEdit toggle(Inline format, const QString &text, TextRange selection)
{
    const TextRange s = clamped(selection, text);
    const QString m = marker(format);
    const qsizetype f = m.size();
    const qsizetype g = s.location;
    const qsizetype l = s.length;
    const qsizetype n = s.end();
    const QString selected = text.mid(g, l);

    if (g - f >= 0 && markerAt(text, g - f, format) && n + f <= text.size() && markerAt(text, n, format))
        return {{g - f, l + 2 * f}, selected, {g - f, l}};
    if (l >= 2 * f && markerAt(text, g, format) && markerAt(text, n - f, format))
        return {s, selected.mid(f, l - 2 * f), {g, l - 2 * f}};
    return {s, m + selected + m, {g + f, l}};
}

TextEdit setBlock(Block block, const QString &text, TextRange selection)
{
    const TextRange s = clamped(selection, text);

    // The lines the selection touches, with the last one's line feed.
    const qsizetype start = s.location > 0 ? text.lastIndexOf(QLatin1Char('\n'), s.location - 1) + 1 : 0;
    qsizetype end = text.size();
    const qsizetype last = s.length > 0 ? s.end() - 1 : s.location;
    if (last < text.size()) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), last);
        end = feed < 0 ? text.size() : feed + 1;
    }
    const QString range = text.mid(start, end - start);

    QStringList lines = range.split(QLatin1Char('\n'));
    bool feedAfter = false;
    if (!range.isEmpty() && range.endsWith(QLatin1Char('\n'))) {
        lines.removeLast();
        feedAfter = true;
    }

    std::vector<bool> target(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        target[size_t(i)] = lines.size() == 1 || !isBlank(lines[i]);

    bool remove = block.tag != Block::Paragraph;
    for (qsizetype i = 0; remove && i < lines.size(); ++i) {
        if (target[size_t(i)] && !hasPrefix(block, prefixOf(lines[i])))
            remove = false;
    }

    qsizetype firstShift = 0;
    int number = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!target[size_t(i)])
            continue;
        const QString old = prefixOf(lines[i]);
        const QString prefix = remove ? QString() : prefixFor(block, ++number);
        if (i == 0)
            firstShift = prefix.size() - old.size();
        lines[i] = prefix + lines[i].mid(old.size());
    }

    QString replacement = lines.join(QLatin1Char('\n'));
    const qsizetype written = replacement.size();
    if (feedAfter)
        replacement += QLatin1Char('\n');

    const TextRange after =
        s.length > 0 ? TextRange{start, written} : TextRange{qMax(start, s.location + firstShift), 0};
    return {{start, end - start}, replacement, after};
}

TextEdit link(const QString &text, TextRange selection)
{
    const TextRange s = clamped(selection, text);
    const QString replacement = QLatin1Char('[') + text.mid(s.location, s.length) + QLatin1String("](https://)");
    const TextRange after = s.length > 0 ? TextRange{s.end() + 3, 8} : TextRange{s.location + 1, 0};
    return {s, replacement, after};
}

} // namespace Ravelsund::MarkdownFormat
