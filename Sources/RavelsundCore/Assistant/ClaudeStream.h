#pragma once

#include "Assistant/ClaudeEvent.h"
#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund::ClaudeStream {

// The events of one line of the Claude Code program's "stream-json" output
// (without its line end); root is the site folder, used to shorten paths.
// Lines that are not JSON objects of a known type give no events.
std::vector<ClaudeEvent> parse(const QString &line, const std::optional<QString> &root);

// A one-line description of a tool call's input: a file path relative to the
// site, the command, or the search pattern and the folder searched.
QString detail(const JSONValue::Object &input, const std::optional<QString> &root);

// The German transcript line of a tool call ("liest src/a.md").
QString activity(const QString &name, const QString &detail);

} // namespace Ravelsund::ClaudeStream
