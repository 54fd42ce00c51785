/*
 * Turns the text of a site's content configuration into one source per collection by pattern
 * matching. load and loadFrom pick the first configuration file that gives text and pass it to
 * parse, which strips comments, records the arguments of named defineCollection calls and then
 * walks the exported object. A property there leads to loaderSource, with references and
 * imageFields added, or to helperSource for other calls. The scanning helpers return views into
 * the text they are given, so parse keeps its stripped text alive until the sources have copied
 * what they need.
 */
#include "ProjectModel/ContentConfig.h"

#include "Foundation/CharacterClusters.h"
#include "Foundation/SafeRegex.h"
#include "Foundation/SiteFiles.h"

#include <QDir>
#include <QFileInfo>

namespace Ravelsund::ContentConfig {

namespace {

QRegularExpression rx(const char16_t *pattern)
{
    return SafeRegex::compile(QString::fromUtf16(pattern));
}

// The expressions of the reader; "\z" stands where "$" would also match before
// a final line break.
struct Expressions
{
    QRegularExpression definition = rx(uR"((?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*defineCollection\s*\()");
    QRegularExpression exportObject = rx(uR"(export\s+const\s+collections\s*=\s*\{)");
    QRegularExpression directCall = rx(uR"(^defineCollection\s*\()");
    // A quoted key lands in group 2, a bare one in group 3 and the value in group 4. "(?s)" lets
    // the value run over several lines, as a nested call usually does.
    QRegularExpression entry = rx(uR"((?s)^(?:(['"])([^'"]+)\1|([A-Za-z_$][\w$]*))\s*:\s*(.+)\z)");
    QRegularExpression identifier = SafeRegex::compile(QStringLiteral(R"([A-Za-z_$][\w$]*)"), true);
    // Group 1 is the loader's name, dots included. It stays unset when the value starts with a
    // bracket, as in "loader: {" or "loader: () =>".
    QRegularExpression loader = rx(uR"(\bloader\s*:\s*([A-Za-z_$][\w$.]*)?\s*([({])?)");
    QRegularExpression fileCall = rx(uR"(\bfile\s*\()");
    QRegularExpression fileArgument = rx(uR"(^\s*(['"`])([^'"`]+)\1)");
    QRegularExpression globCall = rx(uR"(\bglob\s*\()");
    QRegularExpression base = rx(uR"(\bbase\s*:\s*(['"`])([^'"`]*)\1)");
    QRegularExpression singlePattern = rx(uR"(\bpattern\s*:\s*(['"`])([^'"`]*)\1)");
    QRegularExpression patternList = rx(uR"(\bpattern\s*:\s*\[([^\]]*)\])");
    QRegularExpression quotedString = rx(uR"((['"`])([^'"`]*)\1)");
    QRegularExpression wholeQuotedString = SafeRegex::compile(QStringLiteral(R"((['"`])([^'"`]*)\1)"), true);
    QRegularExpression generateId = rx(uR"(\bgenerateId\b)");
    QRegularExpression wrapperCall = rx(uR"(^[A-Za-z_$][\w$.]*\s*\()");
    QRegularExpression wrapperBase = rx(uR"(\bbase\s*:\s*(['"`])([^'"`$]*)\1)");
    // Groups 2 and 3 hold the field, group 5 the collection: "author: reference('people')" and
    // "author: z.array(reference('people'))" both give author and people.
    QRegularExpression reference = rx(
        uR"((?:(['"])([^'"]+)\1|([A-Za-z_$][\w$]*))\s*:\s*(?:z\s*\.\s*array\s*\(\s*)?reference\s*\(\s*(['"`])([^'"`$]+)\4\s*\))");
    QRegularExpression imageFunction = rx(uR"(schema\s*:\s*(?:async\s*)?\(\s*\{[^}]*\bimage\s*:\s*([A-Za-z_$][\w$]*))");
    // The match ends where the value begins and does not consume it, so keys nested inside that
    // value are still found by the same global search.
    QRegularExpression fieldKey = rx(uR"((?:(['"])([^'"]+)\1|([A-Za-z_$][\w$]*))\s*:\s*(?:z\s*\.\s*array\s*\(\s*)?)");
    QRegularExpression emptyCall = rx(uR"(^\s*\(\s*\))");
};

const Expressions &expressions()
{
    // Each thread compiles its own set on first use and then keeps it, so callers may hold the
    // reference for as long as their thread runs.
    thread_local const Expressions instance;
    return instance;
}

bool isQuote(QStringView c)
{
    // The argument is one cluster, which may span several UTF-16 units. A quote joined with a
    // combining mark has size 2 and does not delimit a string. The size test also guards the
    // access to c[0] when the view is empty.
    return c.size() == 1 && (c[0] == u'\'' || c[0] == u'"' || c[0] == u'`');
}

bool isChar(QStringView c, QChar ch)
{
    return c.size() == 1 && c[0] == ch;
}

bool isOneOf(QStringView c, QStringView set)
{
    return c.size() == 1 && set.contains(c[0]);
}

QStringView groupView(const QRegularExpressionMatch &match, int group)
{
    return match.capturedView(group);
}

// Group a when it took part in the match, else group b.
QString firstPresent(const QRegularExpressionMatch &match, int a, int b)
{
    if (match.hasCaptured(a))
        return match.captured(a);
    if (match.hasCaptured(b))
        return match.captured(b);
    return {};
}

QString withoutLeadingDotSlash(QString path)
{
    // Repeats because the prefix can occur more than once: "././data/a.json" becomes
    // "data/a.json".
    while (path.startsWith(u"./"))
        path.remove(0, 2);
    return path;
}

} // namespace

const QStringList &candidates()
{
    static const QStringList list{
        QStringLiteral("src/content.config.ts"), QStringLiteral("src/content.config.mts"),
        QStringLiteral("src/content.config.js"), QStringLiteral("src/content.config.mjs"),
        QStringLiteral("src/content/config.ts"), QStringLiteral("src/content/config.js"),
    };
    return list;
}

std::optional<QString> file(const QString &siteRoot)
{
    const QDir root(siteRoot);
    for (const QString &candidate : candidates()) {
        const QFileInfo info(root.filePath(candidate));
        // The relative candidate is returned, not the absolute path that was tested.
        if (info.exists())
            return candidate;
    }
    return std::nullopt;
}

std::map<QString, CollectionSource> load(const QString &siteRoot, const QStringList &collections)
{
    return loadFrom([&siteRoot](const QString &path) { return SiteFiles::readInside(siteRoot, path); }, collections);
}

std::map<QString, CollectionSource> loadFrom(const std::function<std::optional<QString>(const QString &)> &read,
                                             const QStringList &collections)
{
    std::map<QString, CollectionSource> parsed;
    for (const QString &candidate : candidates()) {
        // The first candidate that gives text ends the search, even when parse finds no collection
        // in it; later candidates are not merged in.
        if (const std::optional<QString> text = read(candidate)) {
            parsed = parse(*text);
            break;
        }
    }
    std::map<QString, CollectionSource> result;
    for (const QString &name : collections) {
        // Only requested names reach the result. A requested "blog" without a parsed source
        // becomes a source with base "src/content/blog", no patterns and isAssumed set.
        if (const auto it = parsed.find(name); it != parsed.end())
            result.insert_or_assign(name, it->second);
        else
            result.insert_or_assign(name, CollectionSource(QStringLiteral("src/content/") + name, std::nullopt, true));
    }
    return result;
}

std::map<QString, CollectionSource> parse(QStringView input)
{
    const Expressions &x = expressions();
    // Comments go first, otherwise a commented-out definition or loader would be matched like live
    // code. The views and offsets below refer to this stripped copy, not to input.
    const QString text = stripComments(input);
    const QStringView view(text);

    std::map<QString, QStringView> definitions;
    for (auto it = x.definition.globalMatch(view); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The expression ends with the opening parenthesis, so capturedEnd(0) is the first
        // position inside the call. A call that is never closed is left out, and a later
        // definition of the same name replaces the earlier one.
        if (const auto arguments = balanced(view, match.capturedEnd(0), u'(', u')'))
            definitions.insert_or_assign(match.captured(1), *arguments);
    }

    std::map<QString, CollectionSource> result;
    const QRegularExpressionMatch exported = SafeRegex::firstMatch(x.exportObject, view);
    if (!exported.hasMatch())
        return result;
    // The match ends just after "{"; stepping back by one puts the start on the brace itself,
    // which balanced then skips.
    const std::optional<QStringView> object = balanced(view, exported.capturedEnd(0) - 1, u'{', u'}');
    if (!object)
        return result;

    for (const TopLevelEntry &entry : topLevelEntries(*object)) {
        std::optional<QStringView> definition;
        // Three forms are tried in turn: a defineCollection call written in place, the name of a
        // recorded definition, and a call of another function. For "articles: blog" the definition
        // is looked up under "blog" but the source is stored under "articles"; a shorthand "blog"
        // uses the same name for both.
        if (const QRegularExpressionMatch call = SafeRegex::firstMatch(x.directCall, entry.value); call.hasMatch()) {
            definition = balanced(entry.value, call.capturedEnd(0), u'(', u')');
        } else if (const auto it = definitions.find(entry.value.toString()); it != definitions.end()) {
            definition = it->second;
        }

        if (definition) {
            std::optional<CollectionSource> source = loaderSource(*definition);
            // A definition without a usable source is left out here, which makes loadFrom fall
            // back to the assumed source for that name.
            if (!source)
                continue;
            source->references = references(*definition);
            source->imageFields = imageFields(*definition);
            result.insert_or_assign(entry.key, *source);
        } else if (std::optional<CollectionSource> source = helperSource(entry.value)) {
            result.insert_or_assign(entry.key, *source);
        }
    }
    return result;
}

QString stripComments(QStringView text)
{
    QString out;
    out.reserve(text.size());
    CharacterClusters clusters(text);
    const qsizetype n = text.size();
    char16_t quote = 0; // the open quote, 0 outside strings
    qsizetype i = 0;
    while (i < n) {
        const qsizetype end = clusters.next(i);
        const QStringView c = text.mid(i, end - i);
        if (quote != 0) {
            out += c;
            // The character after a backslash is copied along with it, so an escaped quote does
            // not close the string and a later "//" inside it is not taken for a comment.
            if (isChar(c, u'\\') && end < n) {
                const qsizetype after = clusters.next(end);
                out += text.mid(end, after - end);
                i = after;
                continue;
            }
            if (isChar(c, QChar(quote)))
                quote = 0;
            i = end;
            continue;
        }
        if (isQuote(c)) {
            out += c;
            quote = c[0].unicode();
            i = end;
            continue;
        }
        if (isChar(c, u'/') && end < n) {
            const qsizetype secondEnd = clusters.next(end);
            const QStringView second = text.mid(end, secondEnd - end);
            if (isChar(second, u'/')) {
                // Drop up to the line break, which stays.
                qsizetype k = secondEnd;
                while (k < n) {
                    const qsizetype kEnd = clusters.next(k);
                    if (isLineBreakCharacter(text.mid(k, kEnd - k)))
                        break;
                    k = kEnd;
                }
                i = k;
                continue;
            }
            if (isChar(second, u'*')) {
                const qsizetype close = text.indexOf(u"*/", secondEnd);
                if (close < 0)
                    break;
                out += u' ';
                i = close + 2;
                continue;
            }
        }
        out += c;
        i = end;
    }
    return out;
}

QList<QStringView> splitTopLevel(QStringView text)
{
    QList<QStringView> pieces;
    CharacterClusters clusters(text);
    int depth = 0;
    char16_t quote = 0; // the open quote, 0 outside strings
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = clusters.next(i);
        const QStringView c = text.mid(i, end - i);
        if (quote != 0) {
            if (isChar(c, QChar(quote)))
                quote = 0;
        } else if (isQuote(c)) {
            quote = c[0].unicode();
        } else if (isOneOf(c, u"({[")) {
            ++depth;
        } else if (isOneOf(c, u")}]")) {
            // All bracket kinds share one counter, so the commas in "f(a, [b, c])" lie at depth 1
            // or 2 and do not split. "blog, news: f(a, b)" gives two pieces.
            --depth;
        } else if (depth == 0 && isChar(c, u',')) {
            pieces << text.mid(pieceStart, i - pieceStart);
            pieceStart = end;
        }
        i = end;
    }
    // The remainder is added even when it is empty, as after a trailing comma; topLevelEntries
    // skips such a piece.
    pieces << text.mid(pieceStart);
    return pieces;
}

std::vector<TopLevelEntry> topLevelEntries(QStringView text)
{
    const Expressions &x = expressions();
    std::vector<TopLevelEntry> entries;
    for (const QStringView raw : splitTopLevel(text)) {
        const QStringView piece = raw.trimmed();
        if (piece.isEmpty() || piece.startsWith(u"..."))
            continue;
        if (const QRegularExpressionMatch match = SafeRegex::firstMatch(x.entry, piece); match.hasMatch()) {
            // The value is a view into the caller's text, while the key is a copy.
            entries.push_back({firstPresent(match, 2, 3), groupView(match, 4).trimmed()});
        } else if (SafeRegex::firstMatch(x.identifier, piece).hasMatch()) {
            entries.push_back({piece.toString(), piece});
        }
    }
    return entries;
}

namespace {

// The text between the parentheses of the first call the expression finds; it
// matches up to and including the opening parenthesis.
std::optional<QStringView> callArguments(QStringView text, const QRegularExpression &call)
{
    const QRegularExpressionMatch match = SafeRegex::firstMatch(call, text);
    if (!match.hasMatch())
        return std::nullopt;
    return balanced(text, match.capturedEnd(0), u'(', u')');
}

// The base folder a call's arguments name, in the expression's second group,
// normalized; nothing when it is missing or leaves the site.
std::optional<QString> baseFolder(QStringView arguments, const QRegularExpression &base)
{
    const QRegularExpressionMatch match = SafeRegex::firstMatch(base, arguments);
    if (!match.hasMatch())
        return std::nullopt;
    return normalizedBase(match.capturedView(2));
}

} // namespace

std::optional<CollectionSource> loaderSource(QStringView definition)
{
    const Expressions &x = expressions();
    const QRegularExpressionMatch match = SafeRegex::firstMatch(x.loader, definition);
    if (!match.hasMatch())
        return std::nullopt;
    if (!match.hasCaptured(1))
        return CollectionSource(CollectionSource::Loader::other(QStringLiteral("eigener Loader")));
    const QString name = match.captured(1);
    if (name == u"glob")
        return globSource(definition);
    if (name == u"file") {
        // Only a literal path that stays inside the site gives a file source; "./data/people.json"
        // is stored as "data/people.json". In the other cases the loader is still reported, under
        // the name "file".
        if (const auto arguments = callArguments(definition, x.fileCall)) {
            const QRegularExpressionMatch argument = SafeRegex::firstMatch(x.fileArgument, *arguments);
            if (argument.hasMatch()) {
                const QString path = withoutLeadingDotSlash(argument.captured(2));
                // The data file must lie inside the site folder.
                if (SiteFiles::isConfinedRelative(path))
                    return CollectionSource(CollectionSource::Loader::file(path));
            }
        }
        return CollectionSource(CollectionSource::Loader::other(QStringLiteral("file")));
    }
    return CollectionSource(CollectionSource::Loader::other(name));
}

std::optional<CollectionSource> globSource(QStringView definition)
{
    const Expressions &x = expressions();
    const std::optional<QStringView> arguments = callArguments(definition, x.globCall);
    if (!arguments)
        return std::nullopt;
    const std::optional<QString> base = baseFolder(*arguments, x.base);
    // Without a readable base there is no source at all, since patterns mean nothing without the
    // folder they are relative to.
    if (!base)
        return std::nullopt;

    std::optional<QStringList> patterns;
    if (const QRegularExpressionMatch single = SafeRegex::firstMatch(x.singlePattern, *arguments); single.hasMatch()) {
        patterns = QStringList{single.captured(2)};
    } else if (const QRegularExpressionMatch list = SafeRegex::firstMatch(x.patternList, *arguments); list.hasMatch()) {
        QStringList found;
        for (auto it = x.quotedString.globalMatch(list.capturedView(1)); it.hasNext();)
            found << it.next().captured(2);
        // An empty list leaves patterns absent. The difference matters in
        // CollectionSource::matches, where an empty list would match no file but absent patterns
        // accept Markdown files directly in the base.
        if (!found.isEmpty())
            patterns = found;
    }
    if (patterns) {
        for (const QString &pattern : *patterns) {
            // One pattern with a substitution discards them all, because the remaining ones would
            // describe a different set of files. The loop must end right after reset, which
            // destroys the list being iterated.
            if (pattern.contains(u"${")) {
                patterns.reset();
                break;
            }
        }
    }

    CollectionSource source(*base, patterns, false);
    source.customIDs = SafeRegex::firstMatch(x.generateId, *arguments).hasMatch();
    return source;
}

std::optional<CollectionSource> helperSource(QStringView value)
{
    const Expressions &x = expressions();
    const std::optional<QStringView> arguments = callArguments(value, x.wrapperCall);
    if (!arguments)
        return std::nullopt;
    const std::optional<QString> base = baseFolder(*arguments, x.wrapperBase);
    if (!base)
        return std::nullopt;
    // With patterns absent, matching uses the default extensions. References stay empty and
    // imageFields stays absent, because the wrapped definition is not read.
    return CollectionSource(*base, std::nullopt, false);
}

std::map<QString, QString> references(QStringView definition)
{
    std::map<QString, QString> result;
    for (auto it = expressions().reference.globalMatch(definition); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString field = firstPresent(match, 2, 3);
        // Fields are recorded by their own name without a path to the enclosing object, and a
        // repeated name keeps the last collection.
        if (!field.isEmpty())
            result.insert_or_assign(field, match.captured(5));
    }
    return result;
}

std::set<QString> imageFields(QStringView definition)
{
    const Expressions &x = expressions();
    QString function = QStringLiteral("image");
    // A schema such as "({ image: img }) =>" renames the function, so "img" is searched for. The
    // shorthand "({ image })" does not match and keeps the default name.
    if (const QRegularExpressionMatch match = SafeRegex::firstMatch(x.imageFunction, definition); match.hasMatch())
        function = match.captured(1);

    std::set<QString> result;
    for (auto it = x.fieldKey.globalMatch(definition); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QStringView after = definition.mid(match.capturedEnd(0));
        if (!after.startsWith(function))
            continue;
        // The name must be followed directly by an empty call: "cover: image().optional()" counts,
        // while "cover: imageUrl()" leaves "Url()" and does not.
        if (SafeRegex::firstMatch(x.emptyCall, after.mid(function.size())).hasMatch())
            result.insert(firstPresent(match, 2, 3));
    }
    return result;
}

std::optional<QStringView> literalBody(QStringView text, QChar open, QChar close)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    CharacterClusters clusters(trimmed);
    const qsizetype firstEnd = clusters.next(0);
    qsizetype lastStart = 0;
    // Clusters can only be walked forwards, so the start of the last one is found by passing over
    // the whole text.
    for (qsizetype i = 0; i < trimmed.size();) {
        lastStart = i;
        i = clusters.next(i);
    }
    if (!isChar(trimmed.first(firstEnd), open) || !isChar(trimmed.mid(lastStart), close))
        return std::nullopt;
    // A single character can be first and last at once when open equals close; the slice is then
    // empty, since the length computed below would be negative.
    if (lastStart < firstEnd)
        return trimmed.mid(firstEnd, 0);
    return trimmed.mid(firstEnd, lastStart - firstEnd);
}

std::optional<QString> stringLiteral(QStringView text)
{
    const QRegularExpressionMatch match = SafeRegex::firstMatch(expressions().wholeQuotedString, text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The content is returned as written, with backslash sequences left undecoded. Text with
    // another quote character inside, such as "it's" in double quotes, does not match at all.
    const QString content = match.captured(2);
    if (content.contains(u"${"))
        return std::nullopt;
    return content;
}

std::optional<QStringView> balanced(QStringView text, qsizetype from, QChar open, QChar close)
{
    if (from < 0 || from >= text.size())
        return std::nullopt;
    CharacterClusters clusters(text);
    qsizetype start = from;
    // Skipping the brace lets depth start at 1 for both uses: the opening character counts as
    // already passed.
    if (open == u'{' && isChar(text.mid(start, clusters.next(start) - start), u'{'))
        start = clusters.next(start);

    // For "(" and "{" all three bracket kinds are counted together, without checking that the
    // pairs agree; for other characters only open and close count.
    const bool brackets = open == u'(' || open == u'{';
    int depth = 1;
    char16_t quote = 0; // the open quote, 0 outside strings
    for (qsizetype i = start; i < text.size();) {
        const qsizetype end = clusters.next(i);
        const QStringView c = text.mid(i, end - i);
        if (quote != 0) {
            // Steps over the escaped character too, so that an escaped quote does not end the
            // string. A backslash at the very end has nothing after it to skip.
            if (isChar(c, u'\\')) {
                i = end < text.size() ? clusters.next(end) : end;
                continue;
            }
            if (isChar(c, QChar(quote)))
                quote = 0;
        } else if (isQuote(c)) {
            quote = c[0].unicode();
        } else if (brackets ? isOneOf(c, u"({[") : isChar(c, open)) {
            ++depth;
        } else if (brackets ? isOneOf(c, u")}]") : isChar(c, close)) {
            // The closing character is not part of the slice: from 0, "a, f(b)) x" goes to depth
            // 2, back to 1 and then to 0, giving "a, f(b)".
            if (--depth == 0)
                return text.mid(start, i - start);
        }
        i = end;
    }
    return std::nullopt;
}

std::optional<QString> normalizedBase(QStringView base)
{
    while (base.startsWith(u"./"))
        base = base.mid(2);
    while (base.endsWith(u'/'))
        base.chop(1);
    // Tested after trimming, so "./" and "/" count as empty, and ".//blog" is seen as the absolute
    // path "/blog". "./src/blog/" passes as "src/blog".
    if (base.isEmpty() || base.startsWith(u'/'))
        return std::nullopt;
    if (SiteFiles::hasParentComponent(base))
        return std::nullopt;
    return base.toString();
}

} // namespace Ravelsund::ContentConfig
