#include "EntryDocuments/ScriptResult.h"

#include "ProjectModel/JSONError.h"

namespace Ravelsund::ScriptResult {

const JSONValue &member(const JSONValue &object, const char *key)
{
    if (!object.isObject())
        throw JSONError(QStringLiteral("Antwort des Skripts: Objekt mit „%1“ erwartet").arg(QLatin1StringView(key)));
    const JSONValue *value = object.find(QLatin1StringView(key));
    if (!value)
        throw JSONError(QStringLiteral("Antwort des Skripts: „%1“ fehlt").arg(QLatin1StringView(key)));
    return *value;
}

QString string(const JSONValue &value, const char *what)
{
    if (auto text = value.stringValue())
        return *text;
    throw JSONError(QStringLiteral("Antwort des Skripts: „%1“ ist kein Text").arg(QLatin1StringView(what)));
}

const JSONValue::Array &array(const JSONValue &value, const char *what)
{
    if (const auto *items = value.arrayValue())
        return *items;
    throw JSONError(QStringLiteral("Antwort des Skripts: „%1“ ist keine Liste").arg(QLatin1StringView(what)));
}

const JSONValue::Object &object(const JSONValue &value, const char *what)
{
    if (const auto *members = value.objectValue())
        return *members;
    throw JSONError(QStringLiteral("Antwort des Skripts: „%1“ ist kein Objekt").arg(QLatin1StringView(what)));
}

} // namespace Ravelsund::ScriptResult
