/*
 * Builds a FieldWrite from the script's JSON answer, reading the text first and then the method
 * name.
 */
#include "EntryDocuments/FieldWrite.h"

#include "EntryDocuments/ScriptResult.h"
#include "ProjectModel/JSONError.h"
#include "ProjectModel/JSONValue.h"

namespace Ravelsund {

FieldWrite FieldWrite::fromJSON(const JSONValue &json)
{
    FieldWrite write;
    write.text = ScriptResult::string(ScriptResult::member(json, "text"), "text");
    const QString method = ScriptResult::string(ScriptResult::member(json, "method"), "method");
    const auto parsed = writeMethodFromString(method);
    // An unknown name throws, since falling back to the default Unchanged would misstate how the
    // text was made.
    if (!parsed)
        throw JSONError(QStringLiteral("Antwort des Skripts: unbekannte Schreibweise „%1“").arg(method));
    write.method = *parsed;
    return write;
}

} // namespace Ravelsund
