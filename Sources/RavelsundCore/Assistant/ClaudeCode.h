#pragma once

#include "Assistant/AgentAccess.h"
#include "Assistant/ClaudeScope.h"

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Ravelsund {

struct Field;
class FieldKind;

// What the system must know to hand a task to the Claude Code command-line
// program: its arguments, the settings given on its command line, the
// environment it runs in and the German instructions for a task.
namespace ClaudeCode {

using Scope = ClaudeScope;

// Shell command patterns the agent may run without asking; a trailing " *"
// stands for further arguments.
const QStringList &allowedCommands();
// Glob patterns of credential files the agent may never read or write.
const QStringList &secretPatterns();
// Network hosts the sandboxed agent may reach: the npm registry's host
// (setting "npm.registryHost").
QStringList sandboxDomains();

// The tools the agent gets: Bash only for the whole site.
QStringList tools(const Scope &scope);

// The name of the permission prompt tool, as the program calls it:
// "mcp__" + server + "__" + tool of the application's own server.
QString promptTool();
// The programs without which the program's sandbox is off on Linux.
QStringList sandboxPrograms();
// Those of them not found on the search path (with the test folder of
// RAVELSUND_TEST_PATH in front), in that order.
QStringList missingSandboxPrograms();

// The program's argument list (the prompt goes to standard input).
// mcpConfig: the "--mcp-config" value (a file or JSON text) that names the
// server of the permission prompt tool.
QStringList arguments(const Scope &scope, const QString &systemPrompt, const std::optional<QString> &model,
                      const std::optional<QString> &resume, const QStringList &readableFolders,
                      const QString &mcpConfig);
// The same with the temporary folder given instead of the system's.
QStringList arguments(const Scope &scope, const QString &systemPrompt, const std::optional<QString> &model,
                      const std::optional<QString> &resume, const QStringList &readableFolders,
                      const QString &mcpConfig, const QString &tempDirectory);

// The settings JSON in one line, keys sorted, "/" unescaped.
QString settings(const Scope &scope, const QString &tempDirectory);

// The environment an agent runs in: only the variables it needs from the
// application's own environment (search path, home, user, locale, temporary
// folder, terminal, shell and the agent's own sign-in variables). Tokens and
// other secrets of the application's environment are not handed on.
QProcessEnvironment environment(const QProcessEnvironment &environment);

// The instructions of a task on one collection.
QString systemPrompt(const QString &collection, const QString &folder, const QString &layout,
                     const std::vector<Field> &fields, bool hasDraftField, const QDate &today,
                     const std::optional<QString> &siteNotes);
// The instructions of a task on the whole site.
QString sitePrompt(const QStringList &collections, const QDate &today, const std::optional<QString> &siteNotes,
                   AgentAccess access);

// One-line German descriptions of a field and a field kind for the prompt.
QString describe(const Field &field);
QString describe(const FieldKind &kind);

// The note about attached images appended to the user's prompt; empty
// without names.
QString attachmentNote(const QStringList &names, const QString &folder, bool siteWide);

// Whether one of the changed site paths is the content configuration.
bool touchesCollectionSchema(const QStringList &paths);

} // namespace ClaudeCode
} // namespace Ravelsund
