#include "Tooling/ComponentLibrary.h"

#include "ProjectModel/JSONValue.h"

#include <QFile>

namespace Ravelsund::ComponentLibrary {

std::map<QString, QString> packageVersions(const QString &siteRoot)
{
    std::map<QString, QString> out;
    QFile file(siteRoot + QLatin1String("/package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const auto package = JSONValue::tryParse(file.readAll());
    if (!package || !package->isObject())
        return out;
    for (const char *member : {"peerDependencies", "devDependencies", "dependencies"}) {
        const JSONValue *dependencies = package->find(QString::fromLatin1(member));
        if (!dependencies || !dependencies->objectValue())
            continue;
        for (const auto &[name, version] : *dependencies->objectValue())
            out[name] = version.stringValue().value_or(QStringLiteral("*"));
    }
    return out;
}

} // namespace Ravelsund::ComponentLibrary
