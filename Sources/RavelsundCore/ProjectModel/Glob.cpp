#include "ProjectModel/Glob.h"

#include "Foundation/CharacterClusters.h"
#include "Foundation/SafeRegex.h"

#include <QHash>
#include <vector>

namespace Ravelsund::Glob {

namespace {

// A "*" followed by a combining mark is a longer character and so does not count as a wildcard.
bool isChar(QStringView character, char16_t c)
{
    return character.size() == 1 && character[0].unicode() == c;
}

// Regular expressions step over code points, but a glob's "?" and "[…]" stand
// for one user-perceived character. Every character made of more than one code
// point (and every code point of the plane used here) is therefore replaced by
// one private-use code point, the same one in pattern and path, before
// matching.
class ClusterTokens
{
public:
    QString map(QStringView text)
    {
        QString out;
        out.reserve(text.size());
        for (const QStringView character : splitCharacters(text)) {
            // One code point is either one UTF-16 unit or a surrogate pair.
            const bool single = character.size() == 1 || (character.size() == 2 && character[0].isHighSurrogate() &&
                                                          character[1].isLowSurrogate());
            // Code points from the token range are replaced too, since one left as it is could be
            // mistaken for a token.
            if (single && !isTokenPlane(character.toUcs4().value(0))) {
                out += character;
                continue;
            }
            const QString key = character.toString();
            auto it = m_tokens.constFind(key);
            // Tokens are numbered in order of first appearance, so they mean something only within
            // this object.
            if (it == m_tokens.constEnd())
                it = m_tokens.insert(key, char32_t(firstToken + m_tokens.size()));
            const char32_t token = *it;
            out += QChar(QChar::highSurrogate(token));
            out += QChar(QChar::lowSurrogate(token));
        }
        return out;
    }

private:
    static constexpr char32_t firstToken = 0x100000; // Supplementary Private Use Area-B
    static bool isTokenPlane(char32_t codePoint) { return codePoint >= firstToken; }

    QHash<QString, char32_t> m_tokens;
};

// Each character as itself: metacharacters get a backslash, NUL its code.
QString escaped(QStringView character)
{
    static const QString meta = QStringLiteral("\\^$.|?*+()[]{}");
    QString out;
    for (const QChar c : character) {
        if (c.isNull())
            out += QStringLiteral("\\x{0}");
        else if (meta.contains(c))
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return out;
}

// Within ASCII, CR followed by LF is the only pair that forms one character. Without it and
// without units from 0x80 up, characters and code units coincide and no tokens are needed.
bool isPlain(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80 || (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            return false;
    }
    return true;
}

} // namespace

QString regexSource(QStringView pattern)
{
    const std::vector<QStringView> chars = splitCharacters(pattern);
    const size_t n = chars.size();
    auto is = [&](size_t i, char16_t c) { return i < n && isChar(chars[i], c); };

    // The lookahead (?!\.) refuses a name that begins with a dot. deepDirs takes zero or more
    // whole folders with their slashes; deepAll takes a complete remaining path and may also be
    // empty.
    static const QString deepDirs = QStringLiteral(R"((?:(?!\.)[^/]+/)*)");
    static const QString deepAll = QStringLiteral(R"((?:(?!\.)[^/]+(?:/(?!\.)[^/]+)*)?)");
    static const QString segmentStar = QStringLiteral(R"((?!\.)[^/]*)");
    static const QString segmentOne = QStringLiteral(R"((?!\.)[^/])");

    QString out;
    bool inBraces = false;
    size_t i = 0;
    while (i < n) {
        // Asks about the pattern's previous character, not the output, so it still holds after
        // several characters were consumed at once.
        const bool segmentStart = i == 0 || is(i - 1, u'/');
        const QStringView c = chars[i];
        if (isChar(c, u'*') && is(i + 1, u'*')) {
            if (segmentStart && is(i + 2, u'/')) {
                out += deepDirs;
                i += 3;
            } else if (segmentStart && i + 2 == n) {
                out += deepAll;
                i += 2;
            } else {
                out += QStringLiteral("[^/]*");
                i += 2;
            }
            continue;
        }
        if (isChar(c, u'*')) {
            out += segmentStart ? segmentStar : QStringLiteral("[^/]*");
        } else if (isChar(c, u'?')) {
            out += segmentStart ? segmentOne : QStringLiteral("[^/]");
        } else if (isChar(c, u'{')) {
            out += QStringLiteral("(?:");
            inBraces = true;
        } else if (isChar(c, u'}') && inBraces) {
            out += u')';
            inBraces = false;
        } else if (isChar(c, u',') && inBraces) {
            // "{a,b}" becomes "(?:a|b)"; a comma outside braces falls through to escaped() and
            // stays literal.
            out += u'|';
        } else if (isChar(c, u'[')) {
            size_t close = i + 1;
            // The class ends at the first "]". Its content is copied nearly unchanged, so ranges
            // such as "a-z" keep their meaning and "[!ab]" becomes "[^ab]".
            while (close < n && !isChar(chars[close], u']'))
                ++close;
            if (close < n) {
                QString content;
                for (size_t k = i + 1; k < close; ++k)
                    content += chars[k];
                if (content.startsWith(u'!'))
                    content[0] = u'^';
                content.replace(u'\\', QStringLiteral("\\\\"));
                out += u'[' + content + u']';
                i = close + 1;
                continue;
            }
            // Without a closing bracket the "[" is an ordinary character.
            out += QStringLiteral("\\[");
        } else {
            out += escaped(c);
        }
        ++i;
    }
    return out;
}

bool isSupported(QStringView pattern)
{
    // Any two dots in a row are refused, even inside a name such as "a..b".
    if (pattern.contains(u'\\') || pattern.contains(u".."))
        return false;
    static const QRegularExpression extended = SafeRegex::compile(QStringLiteral(R"([@!+*?]\()"));
    if (SafeRegex::firstMatch(extended, pattern).hasMatch())
        return false;
    bool inClass = false;
    int depth = 0;
    for (const QStringView c : splitCharacters(pattern)) {
        // Inside a class braces are plain members, so they do not touch the depth.
        if (inClass) {
            if (isChar(c, u'['))
                return false;
            if (isChar(c, u']'))
                inClass = false;
        } else if (isChar(c, u'[')) {
            inClass = true;
        } else if (isChar(c, u'{')) {
            if (++depth > 1)
                return false;
        } else if (isChar(c, u'}')) {
            --depth;
        }
    }
    // Catches what the scan lets through, such as "{a", whose group is never closed.
    return SafeRegex::compiles(regexSource(pattern));
}

bool matches(QStringView pattern, QStringView path)
{
    if (isPlain(pattern) && isPlain(path)) {
        // A collection's few patterns meet every file of a large site: each
        // is translated once per thread.
        thread_local QHash<QString, QString> translated;
        const QString key = pattern.toString();
        auto known = translated.constFind(key);
        if (known == translated.constEnd()) {
            // Clearing the whole table bounds its size. It happens before the insertion, which
            // sets the iterator anew, because clear() invalidates iterators.
            if (translated.size() > 256)
                translated.clear();
            known = translated.insert(key, regexSource(pattern));
        }
        return SafeRegex::matchesWhole(*known, path);
    }
    // One object must map both texts: an "e" with a combining accent then gets the same token in
    // pattern and path. Mapping also has to come before the translation, so that "?" meets a
    // single code point.
    ClusterTokens tokens;
    const QString mappedPattern = tokens.map(pattern);
    const QString mappedPath = tokens.map(path);
    return SafeRegex::matchesWhole(regexSource(mappedPattern), mappedPath);
}

QString normalized(QStringView pattern)
{
    // "././a.md" becomes "a.md", while "../a.md" is left alone.
    while (pattern.startsWith(u"./"))
        pattern = pattern.mid(2);
    return pattern.toString();
}

} // namespace Ravelsund::Glob
