#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>

#include <optional>

namespace Ravelsund {

// Reads the plain kind of YAML most front matter is written in, without the
// script: block mappings and block sequences, lists of scalars in brackets,
// and scalars that stand on one line, resolved as the script's YAML library
// resolves them (YAML 1.2, core schema) into the values the script would
// give. It answers only where that reading is certain to be the script's;
// for anything else (anchors and aliases, tags, block scalars, values over
// several lines, escapes, mappings in braces, text that is no valid YAML…)
// it answers nothing, and the script reads the text.
namespace SimpleYAML {

// The value of the YAML text: an object, or null for a text without any
// value (empty, or only comments).
std::optional<JSONValue> read(const QString &text);

} // namespace SimpleYAML

} // namespace Ravelsund
