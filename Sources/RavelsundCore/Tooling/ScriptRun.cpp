#include "Tooling/ScriptRun.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Ravelsund::ScriptRun {

std::vector<Setting> settings(const QByteArray &npmrc)
{
    static const QStringList keys{
        QStringLiteral("node-options"),          QStringLiteral("script-shell"),
        QStringLiteral("shell"),                 QStringLiteral("ignore-scripts"),
        QStringLiteral("enable-pre-post-scripts"), QStringLiteral("scripts-prepend-node-path"),
        QStringLiteral("use-node-version"),      QStringLiteral("node-version"),
        QStringLiteral("userconfig"),            QStringLiteral("globalconfig")};
    std::vector<Setting> found;
    for (const QString &raw : QString::fromUtf8(npmrc).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toLower();
        if (!keys.contains(key))
            continue;
        QString value = equals < 0 ? QStringLiteral("true") : line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"'))
                                  || (value.startsWith(u'\'') && value.endsWith(u'\''))))
            value = value.mid(1, value.size() - 2);
        // A later line wins, as npm reads the file.
        std::erase_if(found, [&key](const Setting &setting) { return setting.key == key; });
        found.push_back({key, value});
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
