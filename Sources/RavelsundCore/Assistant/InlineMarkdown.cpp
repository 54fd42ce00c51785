/*
 * Turns inline Markdown into HTML in one pass from left to right, without building a tree.
 * Renderer::render() looks at the character at its position and lets the matching helper try a
 * construct there. A helper that succeeds appends its markup to out and returns the position after
 * it; one that fails returns the position it was given and leaves out untouched, and render() then
 * writes the characters as plain text. Link labels and emphasised text go through render() again
 * with a narrower range, which is how constructs nest.
 */
#include "Assistant/InlineMarkdown.h"

namespace Ravelsund::InlineMarkdown {

namespace {

// Both tests are needed: Unicode files ASCII characters such as "+", "<", "`" and "~" under
// symbols, not punctuation. Beyond ASCII a backslash escapes nothing.
bool isPunctuation(QChar c)
{
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

// Serves element text and the quoted href values alike, hence the quotation mark among the
// replacements.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\n': out += QStringLiteral("<br/>"); break;
        default: out += c;
        }
    }
    return out;
}

// Works on half-open ranges of one shared text; positions are indexes into the whole text, so
// helpers can look at neighbours outside the range.
class Renderer
{
public:
    explicit Renderer(const QString &text) : m_text(text) {}

    // Renders [from, to).
    QString render(qsizetype from, qsizetype to) const
    {
        QString out;
        qsizetype i = from;
        while (i < to) {
            const QChar c = m_text[i];
            // Comes first, so an escaped mark never reaches the branches below: "\*a*" starts no
            // emphasis. A backslash before a letter or at the end of the range is written as it
            // stands.
            if (c == u'\\' && i + 1 < to && isPunctuation(m_text[i + 1])) {
                out += escaped(QString(m_text[i + 1]));
                i += 2;
                continue;
            }
            if (c == u'`') {
                if (const qsizetype next = codeSpan(i, to, out); next > i) {
                    i = next;
                    continue;
                }
                // An unmatched run of backticks is literal as a whole.
                qsizetype end = i;
                while (end < to && m_text[end] == u'`')
                    ++end;
                // Holds backticks only, so it needs no escaping.
                out += m_text.mid(i, end - i);
                i = end;
                continue;
            }
            // When no link is found, just the bracket is plain text and the scan goes on behind
            // it: "[**a**]" still gets its bold part.
            if (c == u'[') {
                if (const qsizetype next = link(i, to, out); next > i) {
                    i = next;
                    continue;
                }
            }
            // Anything that is no address falls through to escaped(), so "<b>" in an answer is
            // shown as text and never becomes a tag.
            if (c == u'<') {
                if (const qsizetype next = autolink(i, to, out); next > i) {
                    i = next;
                    continue;
                }
            }
            if (c == u'*' || c == u'_') {
                if (const qsizetype next = emphasis(i, to, out); next > i) {
                    i = next;
                    continue;
                }
                // A run that opens nothing is literal as a whole.
                qsizetype end = i;
                while (end < to && m_text[end] == c)
                    ++end;
                out += m_text.mid(i, end - i);
                i = end;
                continue;
            }
            out += escaped(QString(c));
            ++i;
        }
        return out;
    }

private:
    // Closes only at a run of exactly the opening length. In "``a`b``" the single backtick is
    // stepped over and the code is "a`b"; backslashes have no meaning in here.
    qsizetype codeSpan(qsizetype at, qsizetype to, QString &out) const
    {
        qsizetype run = 0;
        while (at + run < to && m_text[at + run] == u'`')
            ++run;
        for (qsizetype j = at + run; j < to;) {
            if (m_text[j] != u'`') {
                ++j;
                continue;
            }
            qsizetype closing = 0;
            while (j + closing < to && m_text[j + closing] == u'`')
                ++closing;
            if (closing == run) {
                QString code = m_text.mid(at + run, j - at - run);
                // One blank on each side is padding, as in CommonMark.
                if (code.size() > 2 && code.startsWith(u' ') && code.endsWith(u' ') && !code.trimmed().isEmpty())
                    code = code.mid(1, code.size() - 2);
                out += QStringLiteral("<code>") + escaped(code) + QStringLiteral("</code>");
                return j + closing;
            }
            // Skips the whole run, since its tail could otherwise pass for a shorter, fitting one.
            j += closing;
        }
        return at;
    }

    qsizetype link(qsizetype at, qsizetype to, QString &out) const
    {
        // The label: up to the matching "]" on the same line.
        int depth = 0;
        qsizetype close = -1;
        // Starts on the opening bracket, which brings depth to 1; in "[a [b]](x)" the first "]"
        // leads back to 1 and the second to 0.
        for (qsizetype j = at; j < to && m_text[j] != u'\n'; ++j) {
            if (m_text[j] == u'\\') {
                ++j;
                continue;
            }
            if (m_text[j] == u'[')
                ++depth;
            else if (m_text[j] == u']' && --depth == 0) {
                close = j;
                break;
            }
        }
        if (close < 0 || close + 1 >= to || m_text[close + 1] != u'(')
            return at;
        const qsizetype start = close + 2;
        qsizetype end = start;
        while (end < to && m_text[end] != u')' && !m_text[end].isSpace())
            ++end;
        // An address with a blank in it, an empty address and an empty label make no link.
        if (end >= to || m_text[end] != u')' || end == start || close == at + 1)
            return at;
        const QString address = m_text.mid(start, end - start);
        // The label is rendered, so it may hold emphasis or code; the address is only escaped.
        out += QStringLiteral("<a href=\"") + escaped(address) + QStringLiteral("\">") + render(at + 1, close) +
               QStringLiteral("</a>");
        return end + 1;
    }

    qsizetype autolink(qsizetype at, qsizetype to, QString &out) const
    {
        qsizetype end = at + 1;
        while (end < to && m_text[end] != u'>' && !m_text[end].isSpace() && m_text[end] != u'<')
            ++end;
        if (end >= to || m_text[end] != u'>')
            return at;
        const QString address = m_text.mid(at + 1, end - at - 1);
        // The scheme tells an address from a tag or a comparison written in angle brackets.
        if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://")) &&
            !address.startsWith(QLatin1String("mailto:")))
            return at;
        out += QStringLiteral("<a href=\"") + escaped(address) + QStringLiteral("\">") + escaped(address) +
               QStringLiteral("</a>");
        return end + 1;
    }

    bool flanksLeft(qsizetype after) const
    {
        // Looks at the whole text, not at the range being rendered.
        return after < m_text.size() && !m_text[after].isSpace();
    }
    bool flanksRight(qsizetype before) const
    {
        return before >= 0 && !m_text[before].isSpace();
    }

    qsizetype emphasis(qsizetype at, qsizetype to, QString &out) const
    {
        const QChar mark = m_text[at];
        qsizetype run = 0;
        while (at + run < to && m_text[at + run] == mark)
            ++run;
        // "_" inside a word is part of the word (snake_case).
        if (mark == u'_' && at > 0 && m_text[at - 1].isLetterOrNumber())
            return at;
        // Bold is tried before italic. If "**x*" finds no double partner, the second round pairs
        // single marks and gives an italic "*x".
        for (const qsizetype width : {qsizetype(2), qsizetype(1)}) {
            if (run < width || !flanksLeft(at + width))
                continue;
            // The closing delimiter: the same width, not followed by the
            // same mark, with text before it, within the paragraph.
            for (qsizetype j = at + width; j + width <= to; ++j) {
                // A blank line ends the paragraph, and emphasis does not reach across it.
                if (m_text[j] == u'\n' && j + 1 < to && m_text[j + 1] == u'\n')
                    break;
                if (m_text[j] == u'\\') {
                    ++j;
                    continue;
                }
                if (m_text[j] == u'`') {
                    // Delimiters inside a code span do not count.
                    QString ignored;
                    const qsizetype next = codeSpan(j, to, ignored);
                    if (next > j) {
                        // One short of the end of the span, because the loop adds one.
                        j = next - 1;
                        continue;
                    }
                }
                // A mark directly behind the opening delimiter would enclose nothing.
                if (m_text[j] != mark || j == at + width)
                    continue;
                qsizetype closing = 0;
                while (j + closing < to && m_text[j + closing] == mark)
                    ++closing;
                // Trace of "***x***": run is 3 and width 2, so the text starts at 2; at 4 a run of
                // 3 closes. The inner range 2 to 5 is "*x*", rendered as italic inside the bold,
                // and the scan resumes at 7.
                const bool fits = closing == width || (width == 2 && closing == 3 && run == 3);
                if (!fits || !flanksRight(j - 1)) {
                    // Passes the rest of the run: in "*a**b*" neither half of the middle pair may
                    // close the single mark.
                    j += closing - 1;
                    continue;
                }
                // The counterpart of the rule for opening: "_a_b_" closes at its last mark, not
                // before the b.
                if (mark == u'_' && j + closing < m_text.size() && m_text[j + closing].isLetterOrNumber()) {
                    j += closing - 1;
                    continue;
                }
                const QString tag = width == 2 ? QStringLiteral("b") : QStringLiteral("i");
                // For "***x***" the inner run closes first.
                const qsizetype innerEnd = closing == 3 && width == 2 ? j + 1 : j;
                out += u'<' + tag + u'>' + render(at + width, innerEnd) + QStringLiteral("</") + tag + u'>';
                return closing == 3 && width == 2 ? j + 3 : j + width;
            }
        }
        return at;
    }

    // A reference, not a copy: the text must outlive the renderer, as the parameter of toHtml()
    // does.
    const QString &m_text;
};

} // namespace

QString toHtml(const QString &text)
{
    return Renderer(text).render(0, text.size());
}

} // namespace Ravelsund::InlineMarkdown
