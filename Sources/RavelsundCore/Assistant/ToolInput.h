#pragma once

#include "Assistant/AgentPolicy.h"
#include "ProjectModel/JSONValue.h"

#include <QString>

namespace Ravelsund::ToolInput {

// Reads the paths of a tool's input object into a policy request: the
// values of "file_path", "path" and "notebook_path"; search patterns and
// globs that are absolute, climb out or name credentials; and, as unknown
// paths, the values of every other key whose name speaks of a path, a
// folder or a file ("absolute_path", "paths", "dir_path", …), which the
// policy judges as lying outside the site.
void readPaths(const JSONValue &input, AgentPolicy::Request &request);
// The three steps of readPaths, for readers that put further paths between
// them.
void readNamedPaths(const JSONValue &input, AgentPolicy::Request &request);
void readPatterns(const JSONValue &input, AgentPolicy::Request &request);
void readUnknownPaths(const JSONValue &input, AgentPolicy::Request &request);

// The policy request for a tool use of the Claude Code program, by the
// tool's name and input: "Read", "Glob", "Grep", "LS" read or search,
// "Write", "Edit", "MultiEdit", "NotebookEdit" edit, "Bash" executes its
// "command"; any other tool is asked for under its own name in lower case.
AgentPolicy::Request claudeRequest(const QString &toolName, const JSONValue &input);

} // namespace Ravelsund::ToolInput
