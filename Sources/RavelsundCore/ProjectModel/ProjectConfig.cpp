#include "ProjectModel/ProjectConfig.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/JSONDecodingError.h"
#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace Ravelsund {

namespace {

using Kind = JSONDecodingError::Kind;

QString tr(const char *text)
{
    return QCoreApplication::translate("ProjectConfig", text);
}

// The names in ascending code-point order.
template <typename Map> QStringList sortedKeys(const Map &map)
{
    QStringList keys;
    for (const auto &[key, value] : map)
        keys << key;
    std::sort(keys.begin(), keys.end(), TextOrder::codePointLess);
    return keys;
}

const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end() || it->second.isNull())
        return nullptr; // null counts as absent
    return &it->second;
}

QStringList stringArray(const JSONValue &value, const QString &path)
{
    const JSONValue::Array *array = value.arrayValue();
    if (!array)
        throw JSONDecodingError(Kind::TypeMismatch, path);
    QStringList result;
    for (size_t index = 0; index < array->size(); ++index) {
        const JSONValue &element = (*array)[index];
        const std::optional<QString> text = element.stringValue();
        if (!text)
            throw JSONDecodingError(element.isNull() ? Kind::Missing : Kind::TypeMismatch,
                                    JSONDecodingError::join(path, QString::number(index)));
        result << *text;
    }
    return result;
}

QString stringMember(const JSONValue &value, const QString &path)
{
    const std::optional<QString> text = value.stringValue();
    if (!text)
        throw JSONDecodingError(Kind::TypeMismatch, path);
    return *text;
}

QString quoted(const QString &text)
{
    return QString::fromUtf8(jsonQuoted(text));
}

} // namespace

std::optional<QString> ProjectConfig::Media::importFolder() const
{
    if (!importTo || *importTo == u"entry")
        return std::nullopt;
    QStringView folder(*importTo);
    while (folder.startsWith(u'/'))
        folder = folder.mid(1);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty() || SiteFiles::hasParentComponent(folder))
        return std::nullopt;
    return folder.toString();
}

ProjectConfig ProjectConfig::load(const QString &siteRoot)
{
    // No file (nor a folder in its place) is the empty configuration. A file
    // that is there but cannot be read says why, so that the user learns why
    // the settings are not in force.
    const QFileInfo info(QDir(siteRoot).filePath(fileName()));
    if (!info.exists())
        return {};
    const std::optional<QString> path = SiteFiles::resolveInside(siteRoot, fileName());
    if (!path)
        throw LoadError(fileName() + tr(" führt aus dem Ordner der Site hinaus und wird nicht gelesen"));
    if (QFileInfo(*path).isDir())
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw LoadError(fileName() + tr(" lässt sich nicht lesen: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LoadError(fileName() + tr(" lässt sich nicht lesen: ") + file.errorString());
    return fromJsonBytes(bytes);
}

ProjectConfig ProjectConfig::fromJsonBytes(const QByteArray &bytes)
{
    // Any JSON value may stand at the top; a wrong one is a type fault, not
    // invalid JSON. Wrapping the text in an array lets Qt's parser read it.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "\n]", &error);
    QString reason;
    if (error.error != QJsonParseError::NoError) {
        reason = error.errorString();
    } else if (document.array().size() != 1) {
        QJsonParseError direct;
        QJsonDocument::fromJson(bytes, &direct);
        reason = direct.error != QJsonParseError::NoError ? direct.errorString() : tr("mehr als ein Wert");
    }
    if (!reason.isNull())
        throw LoadError(fileName() + tr(" ist kein gültiges JSON: ") + reason);

    try {
        return fromJson(JSONValue::fromQJsonValue(document.array().at(0)));
    } catch (const JSONDecodingError &fault) {
        if (fault.kind() == Kind::TypeMismatch)
            throw LoadError(fileName() + tr(": falscher Typ bei „") + fault.path() + QStringLiteral("“"));
        throw LoadError(fileName() + QStringLiteral(": ") + fault.message());
    }
}

ProjectConfig ProjectConfig::fromJson(const JSONValue &value)
{
    const JSONValue::Object *top = value.objectValue();
    if (!top)
        throw JSONDecodingError(Kind::TypeMismatch, QString());

    ProjectConfig config;
    if (const JSONValue *collections = member(*top, "collections")) {
        const JSONValue::Object *object = collections->objectValue();
        if (!object)
            throw JSONDecodingError(Kind::TypeMismatch, QStringLiteral("collections"));
        for (const QString &name : sortedKeys(*object)) {
            const JSONValue &entry = object->at(name);
            const QString path = QStringLiteral("collections.") + name;
            if (entry.isNull())
                throw JSONDecodingError(Kind::Missing, path);
            const JSONValue::Object *fields = entry.objectValue();
            if (!fields)
                throw JSONDecodingError(Kind::TypeMismatch, path);
            Collection collection;
            if (const JSONValue *url = member(*fields, "url"))
                collection.url = stringMember(*url, path + QStringLiteral(".url"));
            if (const JSONValue *flag = member(*fields, "i18n")) {
                if (!flag->isBool())
                    throw JSONDecodingError(Kind::TypeMismatch, path + QStringLiteral(".i18n"));
                collection.i18n = flag->toBool();
            }
            config.collections.insert_or_assign(name, collection);
        }
    }
    if (const JSONValue *extraUrls = member(*top, "extraUrls"))
        config.extraUrls = stringArray(*extraUrls, QStringLiteral("extraUrls"));
    if (const JSONValue *i18n = member(*top, "i18n"))
        config.i18n = SiteI18n::fromJson(*i18n, QStringLiteral("i18n"));
    if (const JSONValue *media = member(*top, "media")) {
        const JSONValue::Object *object = media->objectValue();
        if (!object)
            throw JSONDecodingError(Kind::TypeMismatch, QStringLiteral("media"));
        if (const JSONValue *exclude = member(*object, "exclude"))
            config.media.exclude = stringArray(*exclude, QStringLiteral("media.exclude"));
        if (const JSONValue *importTo = member(*object, "importTo"))
            config.media.importTo = stringMember(*importTo, QStringLiteral("media.importTo"));
    }
    return config;
}

QString ProjectConfig::json(const std::map<QString, QString> &urls)
{
    ProjectConfig config;
    for (const auto &[name, url] : urls)
        config.collections.insert_or_assign(name, Collection{url, std::nullopt});
    return config.jsonText();
}

QString ProjectConfig::jsonText() const
{
    QStringList lines;
    for (const QString &name : sortedKeys(collections)) {
        if (const std::optional<QString> &url = collections.at(name).url)
            lines << QStringLiteral("    ") + quoted(name) + QStringLiteral(": { ") + quoted(QStringLiteral("url")) +
                         QStringLiteral(": ") + quoted(*url) + QStringLiteral(" }");
    }

    QString text = QStringLiteral("{\n  ") + quoted(QStringLiteral("collections")) + QStringLiteral(": {\n");
    text += lines.isEmpty() ? QStringLiteral("\n") : lines.join(QStringLiteral(",\n")) + u'\n';
    text += QStringLiteral("  }");
    if (!extraUrls.isEmpty()) {
        QStringList addresses;
        for (const QString &address : extraUrls)
            addresses << quoted(address);
        text += QStringLiteral(",\n  ") + quoted(QStringLiteral("extraUrls")) + QStringLiteral(": [") +
                addresses.join(QStringLiteral(", ")) + u']';
    }
    text += QStringLiteral("\n}\n");
    return text;
}

QString ProjectConfig::summary() const
{
    QStringList parts;
    for (const QString &name : sortedKeys(collections)) {
        if (const std::optional<QString> &url = collections.at(name).url)
            parts << name + QStringLiteral(" → ") + *url;
    }
    QString text = parts.join(QStringLiteral(", "));
    if (!extraUrls.isEmpty())
        text += QStringLiteral(" · ") + extraUrls.join(QStringLiteral(", "));
    return text;
}

} // namespace Ravelsund
