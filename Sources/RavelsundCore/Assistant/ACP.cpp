#include "Assistant/ACP.h"

#include "Assistant/ClaudeCode.h"
#include "Assistant/ToolInput.h"

#include <cmath>

namespace Ravelsund::ACP {

namespace {

const QString jsonrpc = QStringLiteral("jsonrpc");
const QString version2 = QStringLiteral("2.0");

std::optional<QString> textOf(const JSONValue *value)
{
    if (value && value->isString())
        return value->stringValue();
    return std::nullopt;
}

} // namespace

Object request(qint64 id, const QString &method, const Object &params)
{
    return {{jsonrpc, version2},
            {QStringLiteral("id"), JSONValue(id)},
            {QStringLiteral("method"), method},
            {QStringLiteral("params"), params}};
}

Object notification(const QString &method, const Object &params)
{
    return {{jsonrpc, version2}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
}

Object result(const JSONValue &id, const Object &result)
{
    return {{jsonrpc, version2}, {QStringLiteral("id"), id}, {QStringLiteral("result"), result}};
}

Object error(const JSONValue &id, int code, const QString &message)
{
    return {{jsonrpc, version2},
            {QStringLiteral("id"), id},
            {QStringLiteral("error"), Object{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

QString encode(const Object &message)
{
    return QString::fromUtf8(JSONValue(message).toJson());
}

std::optional<Object> parse(const QString &line)
{
    std::optional<JSONValue> value = JSONValue::tryParse(line.toUtf8());
    if (!value || !value->isObject())
        return std::nullopt;
    return std::move(*value->objectValue());
}

std::optional<qint64> integerID(const JSONValue &id)
{
    const std::optional<double> number = id.numberValue();
    if (!number || std::trunc(*number) != *number || std::abs(*number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(*number);
}

Object initializeParams(const QString &appName, const QString &version)
{
    return {
        {QStringLiteral("protocolVersion"), 1},
        {QStringLiteral("clientCapabilities"),
         Object{{QStringLiteral("fs"),
                 Object{{QStringLiteral("readTextFile"), false}, {QStringLiteral("writeTextFile"), false}}},
                {QStringLiteral("terminal"), false}}},
        {QStringLiteral("clientInfo"), Object{{QStringLiteral("name"), appName}, {QStringLiteral("version"), version}}},
    };
}

Object claudeSessionMeta(const QString &tempDirectory, AgentPolicy::Access access)
{
    Object options{{QStringLiteral("settingSources"), JSONValue::Array()}};
    if (access == AgentPolicy::Access::strict) {
        QString temp = tempDirectory;
        if (temp.size() > 1 && temp.endsWith(u'/'))
            temp.chop(1);
        JSONValue::Array domains;
        for (const QString &domain : ClaudeCode::sandboxDomains())
            domains.emplace_back(domain);
        options[QStringLiteral("sandbox")] = Object{
            {QStringLiteral("enabled"), true},
            {QStringLiteral("autoAllowBashIfSandboxed"), false},
            {QStringLiteral("allowUnsandboxedCommands"), false},
            {QStringLiteral("filesystem"),
             Object{{QStringLiteral("allowWrite"), JSONValue::Array{QStringLiteral("~/.npm"), temp}}}},
            {QStringLiteral("network"), Object{{QStringLiteral("allowedDomains"), domains}}},
        };
    }
    return {{QStringLiteral("claudeCode"), Object{{QStringLiteral("options"), options}}}};
}

std::optional<Permission> permission(const Object &params)
{
    const JSONValue object(params);
    const JSONValue *toolCall = object.find(QStringLiteral("toolCall"));
    if (!toolCall || !toolCall->isObject())
        return std::nullopt;
    const JSONValue *raw = toolCall->find(QStringLiteral("rawInput"));
    const JSONValue rawInput = raw && raw->isObject() ? *raw : JSONValue(Object());

    AgentPolicy::Request request;
    ToolInput::readNamedPaths(rawInput, request);
    const JSONValue *locations = toolCall->find(QStringLiteral("locations"));
    if (locations && locations->isArray()
        && std::all_of(locations->arrayValue()->begin(), locations->arrayValue()->end(),
                       [](const JSONValue &item) { return item.isObject(); })) {
        for (const JSONValue &location : *locations->arrayValue()) {
            const std::optional<QString> path = textOf(location.find(QStringLiteral("path")));
            if (path && !request.paths.contains(*path))
                request.paths << *path;
        }
    }
    ToolInput::readPatterns(rawInput, request);
    ToolInput::readUnknownPaths(rawInput, request);

    Permission permission;
    const JSONValue *options = object.find(QStringLiteral("options"));
    if (options && options->isArray()
        && std::all_of(options->arrayValue()->begin(), options->arrayValue()->end(),
                       [](const JSONValue &item) { return item.isObject(); })) {
        for (const JSONValue &option : *options->arrayValue()) {
            const std::optional<QString> id = textOf(option.find(QStringLiteral("optionId")));
            const std::optional<QString> kind = textOf(option.find(QStringLiteral("kind")));
            if (id && kind)
                permission.options.push_back({*id, *kind});
        }
    }
    permission.toolCallID = textOf(toolCall->find(QStringLiteral("toolCallId"))).value_or(QString());
    permission.name = textOf(toolCall->find(QStringLiteral("name"))).value_or(QString());
    request.kind = textOf(toolCall->find(QStringLiteral("kind"))).value_or(QStringLiteral("other"));
    request.command = textOf(rawInput.find(QStringLiteral("command")));
    permission.request = std::move(request);
    return permission;
}

Object outcome(const AgentPolicy::Decision &decision, const std::vector<Permission::Option> &options)
{
    const QStringList preferred = decision.isAllowed()
                                      ? QStringList{QStringLiteral("allow_once")}
                                      : QStringList{QStringLiteral("reject_once"), QStringLiteral("reject_always")};
    for (const QString &kind : preferred) {
        for (const Permission::Option &option : options) {
            if (option.kind == kind) {
                return {{QStringLiteral("outcome"), Object{{QStringLiteral("outcome"), QStringLiteral("selected")},
                                                           {QStringLiteral("optionId"), option.id}}}};
            }
        }
    }
    return {{QStringLiteral("outcome"), Object{{QStringLiteral("outcome"), QStringLiteral("cancelled")}}}};
}

} // namespace Ravelsund::ACP
