/*
 * Reads the script's JSON answer into a ValidationResult, leaving each entry of "errors" to
 * ValidationIssue::fromJSON.
 */
#include "EntryDocuments/ValidationResult.h"

#include "EntryDocuments/ScriptResult.h"
#include "ProjectModel/JSONError.h"

namespace Ravelsund {

ValidationResult ValidationResult::fromJSON(const JSONValue &json)
{
    ValidationResult result;
    const JSONValue &valid = ScriptResult::member(json, "valid");
    // A "valid" of another type, such as the number 1, throws before any issue is read.
    if (!valid.isBool())
        throw JSONError(QStringLiteral("Antwort des Skripts: „valid“ ist kein Wahrheitswert"));
    result.valid = valid.toBool();
    for (const JSONValue &issue : ScriptResult::array(ScriptResult::member(json, "errors"), "errors"))
        result.errors.push_back(ValidationIssue::fromJSON(issue));
    return result;
}

} // namespace Ravelsund
