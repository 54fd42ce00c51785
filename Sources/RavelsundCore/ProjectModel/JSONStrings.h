#pragma once

#include "ProjectModel/JSONValue.h"

#include <QStringList>

namespace Ravelsund::JSONStrings {

// Appends every string anywhere in a value (objects and lists at any depth,
// in member order) to a list.
void append(const JSONValue &value, QStringList &into);
void append(const JSONValue::Object &object, QStringList &into);

} // namespace Ravelsund::JSONStrings
