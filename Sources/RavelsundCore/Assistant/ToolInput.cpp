#include "Assistant/ToolInput.h"

#include "ProjectModel/PathText.h"

namespace Ravelsund::ToolInput {

namespace {

std::optional<QString> textOf(const JSONValue *value)
{
    if (value && value->isString())
        return value->stringValue();
    return std::nullopt;
}

// A search pattern or glob that reaches beyond the site or names a
// credentials file.
bool patternNeedsJudging(const QString &pattern)
{
    if (pattern.startsWith(u'/') || pattern.startsWith(u'~'))
        return true;
    if (PathText::pieces(pattern).contains(QStringLiteral("..")))
        return true;
    return AgentPolicy::isSecret(pattern);
}

bool isKnownKey(const QString &key)
{
    static const QStringList known{QStringLiteral("file_path"), QStringLiteral("path"),
                                   QStringLiteral("notebook_path"), QStringLiteral("pattern"),
                                   QStringLiteral("glob")};
    return known.contains(key);
}

// Whether a key's name says that it holds a location.
bool namesLocation(const QString &key)
{
    const QString lower = key.toLower();
    for (const char *word : {"path", "dir", "file", "folder", "root", "cwd", "location"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

void readPaths(const JSONValue &input, AgentPolicy::Request &request)
{
    readNamedPaths(input, request);
    readPatterns(input, request);
    readUnknownPaths(input, request);
}

void readNamedPaths(const JSONValue &input, AgentPolicy::Request &request)
{
    for (const char *key : {"file_path", "path", "notebook_path"}) {
        if (auto text = textOf(input.find(QString::fromLatin1(key))))
            request.paths << *text;
    }
}

void readPatterns(const JSONValue &input, AgentPolicy::Request &request)
{
    for (const char *key : {"pattern", "glob"}) {
        const std::optional<QString> pattern = textOf(input.find(QString::fromLatin1(key)));
        if (pattern && patternNeedsJudging(*pattern) && !request.paths.contains(*pattern))
            request.paths << *pattern;
    }
}

void readUnknownPaths(const JSONValue &input, AgentPolicy::Request &request)
{
    if (!input.isObject())
        return;
    for (const auto &[key, value] : *input.objectValue()) {
        if (isKnownKey(key) || !namesLocation(key))
            continue;
        if (value.isString()) {
            request.unknownPaths << *value.stringValue();
        } else if (value.isArray()) {
            for (const JSONValue &item : *value.arrayValue())
                request.unknownPaths << (item.isString() ? *item.stringValue() : key);
        } else if (value.isObject()) {
            request.unknownPaths << key;
        }
    }
}

AgentPolicy::Request claudeRequest(const QString &toolName, const JSONValue &input)
{
    AgentPolicy::Request request;
    static const QStringList reading{QStringLiteral("Read"), QStringLiteral("LS")};
    static const QStringList searching{QStringLiteral("Glob"), QStringLiteral("Grep")};
    static const QStringList editing{QStringLiteral("Write"), QStringLiteral("Edit"), QStringLiteral("MultiEdit"),
                                     QStringLiteral("NotebookEdit")};
    if (reading.contains(toolName))
        request.kind = QStringLiteral("read");
    else if (searching.contains(toolName))
        request.kind = QStringLiteral("search");
    else if (editing.contains(toolName))
        request.kind = QStringLiteral("edit");
    else if (toolName == QLatin1String("Bash"))
        request.kind = QStringLiteral("execute");
    else
        request.kind = toolName.toLower();
    if (request.kind == QLatin1String("execute"))
        request.command = textOf(input.find(QStringLiteral("command"))).value_or(QString());
    readPaths(input, request);
    // A search without a path searches the working folder: the site.
    return request;
}

} // namespace Ravelsund::ToolInput
