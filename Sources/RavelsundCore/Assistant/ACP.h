#pragma once

#include "Assistant/AgentPolicy.h"
#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>
#include <vector>

namespace Ravelsund::ACP {

// The Agent Client Protocol messages as this program writes and reads them:
// JSON-RPC 2.0 objects, one per line. Pure functions on values.

using Object = JSONValue::Object;

// The agent's question whether a tool call may run.
struct Permission
{
    struct Option
    {
        QString id;   // "optionId"
        QString kind; // "allow_once", "allow_always", "reject_once", "reject_always"
        friend bool operator==(const Option &, const Option &) = default;
    };

    QString toolCallID;
    QString name;
    AgentPolicy::Request request;
    std::vector<Option> options;

    friend bool operator==(const Permission &, const Permission &) = default;
};

// The agent mode in which the agent asks before it runs a tool.
inline const QString askingMode = QStringLiteral("default");

Object request(qint64 id, const QString &method, const Object &params);
Object notification(const QString &method, const Object &params);
Object result(const JSONValue &id, const Object &result);
Object error(const JSONValue &id, int code, const QString &message);

// Compact JSON in one line, without a line end.
QString encode(const Object &message);
// The object of one received line; nothing when it is not a JSON object.
std::optional<Object> parse(const QString &line);

// The integer value of a request identifier, when it is one.
std::optional<qint64> integerID(const JSONValue &id);

Object initializeParams(const QString &appName, const QString &version);
Object claudeSessionMeta(const QString &tempDirectory, AgentPolicy::Access access);

// Reads the "params" of a "session/request_permission" request; nothing
// without a tool call object. Besides the paths the agent names, search
// patterns and globs that are absolute, climb out or name credentials are
// judged as paths too.
std::optional<Permission> permission(const Object &params);

// The "result" of the answer to a permission request: the agent's first
// "allow_once" option for allow, its "reject_once" or "reject_always" option
// otherwise, "cancelled" when it offers none of them.
Object outcome(const AgentPolicy::Decision &decision, const std::vector<Permission::Option> &options);

} // namespace Ravelsund::ACP
