#include "Tooling/ScriptRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

} // namespace

std::vector<Setting> settings(const QByteArray &npmrc)
{
    static const QStringList keys{
        QStringLiteral("node-options"),          QStringLiteral("script-shell"),
        QStringLiteral("shell"),                 QStringLiteral("ignore-scripts"),
        QStringLiteral("enable-pre-post-scripts"), QStringLiteral("scripts-prepend-node-path"),
        QStringLiteral("use-node-version"),      QStringLiteral("node-version"),
        QStringLiteral("userconfig"),            QStringLiteral("globalconfig")};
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
        if (!keys.contains(key))
            continue;
        const QString value = equals < 0 ? QStringLiteral("true") : iniText(line.mid(equals + 1));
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
