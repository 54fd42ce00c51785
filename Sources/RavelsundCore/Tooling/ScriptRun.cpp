#include "Tooling/ScriptRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>

namespace Ravelsund::ScriptRun {

namespace {

bool isQuoted(const QString &text)
{
    return (text.startsWith(u'"') && text.endsWith(u'"')) || (text.startsWith(u'\'') && text.endsWith(u'\''));
}

// A key or value as npm's ini reader takes it: trimmed; in quotes, the
// quotes removed and the rest read as JSON where it is JSON ("\"a\\tb\""
// gives a tab); otherwise cut at the first ";" or "#" that no backslash
// escapes, "\;", "\#" and "\\" giving the character itself.
QString iniText(const QString &raw)
{
    QString text = raw.trimmed();
    if (isQuoted(text)) {
        if (text.startsWith(u'\''))
            text = text.mid(1, text.size() - 2);
        QJsonParseError problem;
        const QJsonDocument document = QJsonDocument::fromJson(('[' + text + ']').toUtf8(), &problem);
        if (problem.error != QJsonParseError::NoError || document.array().size() != 1)
            return text;
        const QJsonValue value = document.array().first();
        if (value.isString())
            return value.toString();
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (value.isNull())
            return QStringLiteral("null");
        return text.trimmed();
    }
    QString plain;
    bool escaped = false;
    for (const QChar c : text) {
        if (escaped) {
            if (c == u'\\' || c == u';' || c == u'#')
                plain += c;
            else
                plain += u'\\' + QString(c);
            escaped = false;
        } else if (c == u';' || c == u'#') {
            break;
        } else if (c == u'\\') {
            escaped = true;
        } else {
            plain += c;
        }
    }
    if (escaped)
        plain += u'\\';
    return plain.trimmed();
}

// "${NAME}" and "${NAME?}" replaced as npm replaces them in its settings:
// with the variable's value; when it is not set, "${NAME?}" with nothing and
// "${NAME}" left as it is. An odd number of backslashes before "$" keeps
// the text (half of them dropped), an even number is halved.
QString environmentReplaced(const QString &text,
                            const std::function<std::optional<QString>(const QString &name)> &environment)
{
    static const QRegularExpression expression(QStringLiteral(R"((?<!\\)(\\*)\$\{([^${}?]+)(\?)?\})"));
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QString escapes = match.captured(1);
        if (escapes.size() % 2 == 1) {
            result += match.captured(0).mid((escapes.size() + 1) / 2);
            continue;
        }
        const std::optional<QString> value = environment(match.captured(2));
        const QString fallback =
            match.captured(3).isEmpty() ? QStringLiteral("${") + match.captured(2) + u'}' : QString();
        result += escapes.left(escapes.size() / 2) + value.value_or(fallback);
    }
    return result + text.mid(last);
}

// A token of Yarn 1's settings file: a quoted text read as JSON, else the
// word as it stands.
QString yarnToken(const QString &word)
{
    if (word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"')) {
        const QJsonDocument document = QJsonDocument::fromJson(('[' + word + ']').toUtf8());
        if (document.isArray() && document.array().first().isString())
            return document.array().first().toString();
    }
    return word;
}

} // namespace

std::vector<Setting> settings(const QByteArray &npmrc)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return settings(npmrc, [&environment](const QString &name) -> std::optional<QString> {
        if (!environment.contains(name))
            return std::nullopt;
        return environment.value(name);
    });
}

std::vector<Setting> settings(const QByteArray &npmrc,
                              const std::function<std::optional<QString>(const QString &name)> &environment)
{
    static const QStringList keys{QStringLiteral("node-options"),
                                  QStringLiteral("script-shell"),
                                  QStringLiteral("shell"),
                                  QStringLiteral("ignore-scripts"),
                                  QStringLiteral("enable-pre-post-scripts"),
                                  QStringLiteral("scripts-prepend-node-path"),
                                  QStringLiteral("use-node-version"),
                                  QStringLiteral("node-version"),
                                  QStringLiteral("userconfig"),
                                  QStringLiteral("globalconfig"),
                                  QStringLiteral("workspace"),
                                  QStringLiteral("workspaces"),
                                  QStringLiteral("include-workspace-root")};
    // Read as npm reads the file: lines end at any run of CR and LF; a line
    // that begins with ";" or "#" after blanks is a comment; "[section]"
    // starts a section, whose keys npm does not take as its own settings;
    // "key = value" with key and value read as iniText; a key that ends in
    // "[]" (or that already holds a list) collects a list, which npm joins
    // with ","; otherwise a later line wins; a key without "=" is "true".
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    static const QRegularExpression comment(QStringLiteral("^\\s*[;#]"));
    static const QRegularExpression section(QStringLiteral("^\\[[^\\]]*\\]\\s*$"));
    std::vector<Setting> found;
    std::vector<QStringList> lists; // beside found: the values of a list
    bool inSection = false;
    for (const QString &line : QString::fromUtf8(npmrc).split(lineBreaks)) {
        if (line.trimmed().isEmpty() || comment.match(line).hasMatch())
            continue;
        // JavaScript's "." matches no line or paragraph separator: npm
        // skips a line that holds one.
        if (line.contains(QChar(0x2028)) || line.contains(QChar(0x2029)))
            continue;
        if (section.match(line).hasMatch()) {
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals == 0 || inSection)
            continue;
        QString key = iniText(equals < 0 ? line : line.left(equals));
        const bool list = key.size() > 2 && key.endsWith(QLatin1String("[]"));
        if (list)
            key.chop(2);
        key = environmentReplaced(key, environment);
        if (!keys.contains(key))
            continue;
        const QString value =
            equals < 0 ? QStringLiteral("true") : environmentReplaced(iniText(line.mid(equals + 1)), environment);
        const auto kept = std::find_if(found.begin(), found.end(), [&key](const Setting &s) { return s.key == key; });
        if (kept != found.end() && (list || !lists[size_t(kept - found.begin())].isEmpty())) {
            QStringList &values = lists[size_t(kept - found.begin())];
            if (values.isEmpty())
                values << kept->value;
            values << value;
            kept->value = values.join(u',');
            continue;
        }
        if (kept != found.end()) {
            lists.erase(lists.begin() + (kept - found.begin()));
            found.erase(kept);
        }
        found.push_back({key, value});
        lists.push_back(list ? QStringList{value} : QStringList());
    }
    return found;
}

std::vector<Setting> yarnSettings(const QByteArray &yarnrc, const QByteArray &yarnrcYml)
{
    std::vector<Setting> found;
    // Yarn 1: one setting a line, "key value" (a ":" after the key
    // allowed), key and value each a quoted text or a word; what follows
    // the value is left aside, "#" begins a comment line. Yarn 1 takes
    // "yarn-path", else "yarnPath"; a later line of the same key wins.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression setting(
        QStringLiteral(R"(^\s*("(?:[^"\\]|\\.)*"|[^\s"#:]+):?\s+("(?:[^"\\]|\\.)*"|\S+))"));
    std::optional<QString> yarnPath;
    std::optional<QString> camelPath;
    for (const QString &line : QString::fromUtf8(yarnrc).split(lineBreaks)) {
        if (line.trimmed().startsWith(u'#'))
            continue;
        const QRegularExpressionMatch match = setting.match(line);
        const QString key = match.hasMatch() ? yarnToken(match.captured(1)) : QString();
        if (key == QLatin1String("yarn-path"))
            yarnPath = yarnToken(match.captured(2));
        else if (key == QLatin1String("yarnPath"))
            camelPath = yarnToken(match.captured(2));
    }
    if (yarnPath)
        found.push_back({QStringLiteral("yarn-path"), *yarnPath});
    else if (camelPath)
        found.push_back({QStringLiteral("yarnPath"), *camelPath});
    // .yarnrc.yml (Yarn 2 and later, and Yarn 1 as well): the key at the
    // top of the YAML file.
    if (yarnrcYml.contains("yarnPath")) {
        // A key at the start of a line ("yarnPath: x", quoted or not), its
        // value a quoted text or the rest of the line without a comment; a
        // later line wins. Any other spelling that names the key (a mapping
        // in braces, a value over several lines) is shown as it stands.
        static const QRegularExpression key(
            QStringLiteral(R"(^(["']?)yarnPath\1\s*:[ \t]*("(?:[^"\\]|\\.)*"|'(?:[^']|'')*'|[^#\r\n]*?)[ \t]*(?:#.*)?$)"),
            QRegularExpression::MultilineOption);
        std::optional<QString> value;
        QRegularExpressionMatchIterator matches = key.globalMatch(QString::fromUtf8(yarnrcYml));
        while (matches.hasNext()) {
            const QString text = matches.next().captured(2);
            if (text.startsWith(u'\''))
                value = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            else
                value = yarnToken(text);
        }
        if (!value) {
            static const QRegularExpression rest(QStringLiteral("yarnPath[\"']?\\s*:\\s*([^\\r\\n]*)"));
            value = rest.match(QString::fromUtf8(yarnrcYml)).captured(1).trimmed();
        }
        found.push_back({QStringLiteral("yarnPath"), *value});
    }
    return found;
}

std::vector<Step> steps(const QByteArray &packageJson, const QString &name, bool prePost)
{
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(packageJson, &problem);
    if (problem.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject scripts = document.object().value(QStringLiteral("scripts")).toObject();
    const QJsonValue main = scripts.value(name);
    if (!main.isString())
        return {};
    std::vector<Step> result;
    const auto add = [&](const QString &script) {
        const QJsonValue command = scripts.value(script);
        if (command.isString())
            result.push_back({script, command.toString()});
    };
    if (prePost)
        add(QStringLiteral("pre") + name);
    add(name);
    if (prePost)
        add(QStringLiteral("post") + name);
    return result;
}

bool npmRunsPrePost(const std::vector<Setting> &settings)
{
    for (const Setting &setting : settings) {
        if (setting.key == QLatin1String("ignore-scripts"))
            return setting.value.toLower() != QLatin1String("true");
    }
    return true;
}

} // namespace Ravelsund::ScriptRun
