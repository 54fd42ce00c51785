#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>

namespace Ravelsund::ScriptResult {

// Readers for the parts of a script result; each throws JSONError naming what
// was missing or of the wrong kind.
const JSONValue &member(const JSONValue &object, const char *key);
QString string(const JSONValue &value, const char *what);
const JSONValue::Array &array(const JSONValue &value, const char *what);
const JSONValue::Object &object(const JSONValue &value, const char *what);

} // namespace Ravelsund::ScriptResult
