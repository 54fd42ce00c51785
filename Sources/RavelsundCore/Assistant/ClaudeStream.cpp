#include "Assistant/ClaudeStream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

namespace Ravelsund::ClaudeStream {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ClaudeStream", text);
}

QString textMember(const JSONValue &object, const QString &key)
{
    const JSONValue *member = object.find(key);
    return member && member->isString() ? *member->stringValue() : QString();
}

std::optional<QString> optionalText(const JSONValue &object, const QString &key)
{
    const JSONValue *member = object.find(key);
    if (member && member->isString())
        return member->stringValue();
    return std::nullopt;
}

// The standardised path of the site folder and the path with links resolved.
QStringList rootPrefixes(const std::optional<QString> &root)
{
    if (!root)
        return {};
    const QFileInfo info(*root);
    QStringList prefixes{QDir::cleanPath(info.absoluteFilePath())};
    const QString resolved = info.canonicalFilePath();
    prefixes << (resolved.isEmpty() ? prefixes.first() : resolved);
    return prefixes;
}

std::vector<ClaudeEvent> assistantEvents(const JSONValue &message, const std::optional<QString> &root)
{
    std::vector<ClaudeEvent> events;
    const JSONValue *content = message.find(QStringLiteral("content"));
    if (!message.isObject() || !content || !content->isArray())
        return events;
    for (const JSONValue &block : *content->arrayValue()) {
        if (!block.isObject())
            return {};
    }
    for (const JSONValue &block : *content->arrayValue()) {
        const QString type = textMember(block, QStringLiteral("type"));
        if (type == QLatin1String("text")) {
            if (auto text = optionalText(block, QStringLiteral("text")))
                events.push_back(ClaudeEvent::text(*text));
        } else if (type == QLatin1String("tool_use")) {
            const JSONValue *input = block.find(QStringLiteral("input"));
            const JSONValue::Object inputObject =
                input && input->isObject() ? *input->objectValue() : JSONValue::Object();
            events.push_back(ClaudeEvent::tool(textMember(block, QStringLiteral("id")),
                                               textMember(block, QStringLiteral("name")), detail(inputObject, root)));
        }
    }
    return events;
}

ClaudeEvent limitEvent(const JSONValue &info)
{
    QString text = tr("Nutzungsgrenze des Claude-Abos: ") + textMember(info, QStringLiteral("status"));
    const JSONValue *resets = info.find(QStringLiteral("resetsAt"));
    if (resets && resets->isNumber()) {
        const QDateTime when =
            QDateTime::fromMSecsSinceEpoch(qint64(*resets->numberValue() * 1000.0), Qt::UTC).toLocalTime();
        text += tr(", wieder frei ab ") + QLocale(QLocale::German).toString(when.time(), QLocale::ShortFormat);
    }
    return ClaudeEvent::limit(text);
}

ClaudeEvent finishedEvent(const JSONValue &line)
{
    const JSONValue *isError = line.find(QStringLiteral("is_error"));
    const std::optional<QString> subtype = optionalText(line, QStringLiteral("subtype"));
    bool ok = subtype.value_or(QStringLiteral("success")) == QLatin1String("success");
    if (isError && isError->isBool() && isError->toBool())
        ok = false;

    QString message;
    const JSONValue *errors = line.find(QStringLiteral("errors"));
    if (auto result = optionalText(line, QStringLiteral("result"))) {
        message = *result;
    } else if (errors && errors->isArray()
               && std::all_of(errors->arrayValue()->begin(), errors->arrayValue()->end(),
                              [](const JSONValue &item) { return item.isString(); })) {
        QStringList texts;
        for (const JSONValue &item : *errors->arrayValue())
            texts << *item.stringValue();
        message = texts.join(u'\n');
    } else if (subtype) {
        message = *subtype;
    }

    std::optional<double> seconds;
    const JSONValue *duration = line.find(QStringLiteral("duration_ms"));
    if (duration && duration->isNumber())
        seconds = *duration->numberValue() / 1000.0;
    return ClaudeEvent::finished(ok, message, optionalText(line, QStringLiteral("session_id")), seconds);
}

} // namespace

std::vector<ClaudeEvent> parse(const QString &line, const std::optional<QString> &root)
{
    const std::optional<JSONValue> parsed = JSONValue::tryParse(line.toUtf8());
    if (!parsed || !parsed->isObject())
        return {};
    const JSONValue &object = *parsed;
    const std::optional<QString> type = optionalText(object, QStringLiteral("type"));
    if (!type)
        return {};

    if (*type == QLatin1String("system")) {
        const QString subtype = textMember(object, QStringLiteral("subtype"));
        if (subtype == QLatin1String("init"))
            return {ClaudeEvent::started(textMember(object, QStringLiteral("session_id")),
                                         textMember(object, QStringLiteral("model")))};
        if (subtype == QLatin1String("permission_denied"))
            return {ClaudeEvent::denied(textMember(object, QStringLiteral("tool_use_id")),
                                        textMember(object, QStringLiteral("tool_name")))};
        return {};
    }
    if (*type == QLatin1String("stream_event")) {
        const JSONValue *event = object.find(QStringLiteral("event"));
        if (!event || textMember(*event, QStringLiteral("type")) != QLatin1String("content_block_delta"))
            return {};
        const JSONValue *delta = event->find(QStringLiteral("delta"));
        if (!delta || textMember(*delta, QStringLiteral("type")) != QLatin1String("text_delta"))
            return {};
        if (auto text = optionalText(*delta, QStringLiteral("text")))
            return {ClaudeEvent::textDelta(*text)};
        return {};
    }
    if (*type == QLatin1String("assistant")) {
        const JSONValue *message = object.find(QStringLiteral("message"));
        return message ? assistantEvents(*message, root) : std::vector<ClaudeEvent>();
    }
    if (*type == QLatin1String("rate_limit_event")) {
        const JSONValue *info = object.find(QStringLiteral("rate_limit_info"));
        if (!info || !info->isObject())
            return {};
        const std::optional<QString> status = optionalText(*info, QStringLiteral("status"));
        if (!status || *status == QLatin1String("allowed"))
            return {};
        return {limitEvent(*info)};
    }
    if (*type == QLatin1String("result"))
        return {finishedEvent(object)};
    return {};
}

QString detail(const JSONValue::Object &input, const std::optional<QString> &root)
{
    const JSONValue object(input);
    const QStringList prefixes = rootPrefixes(root);

    if (auto filePath = optionalText(object, QStringLiteral("file_path"))) {
        for (const QString &prefix : prefixes) {
            if (filePath->startsWith(prefix + u'/'))
                return filePath->mid(prefix.size() + 1);
        }
        return *filePath;
    }
    if (auto command = optionalText(object, QStringLiteral("command")))
        return *command;

    const QString pattern = textMember(object, QStringLiteral("pattern"));
    if (auto path = optionalText(object, QStringLiteral("path"))) {
        for (const QString &prefix : prefixes) {
            if (*path != prefix && !path->startsWith(prefix + u'/'))
                continue;
            QString rest = path->mid(prefix.size());
            while (rest.startsWith(u'/'))
                rest.remove(0, 1);
            while (rest.endsWith(u'/'))
                rest.chop(1);
            return rest.isEmpty() ? pattern : pattern + QStringLiteral(" in ") + rest;
        }
    }
    return pattern;
}

QString activity(const QString &name, const QString &detail)
{
    QString label = name;
    if (name == QLatin1String("Read"))
        label = tr("liest");
    else if (name == QLatin1String("Write"))
        label = tr("schreibt");
    else if (name == QLatin1String("Edit"))
        label = tr("ändert");
    else if (name == QLatin1String("Glob"))
        label = tr("sucht Dateien");
    else if (name == QLatin1String("Grep"))
        label = tr("durchsucht");
    else if (name == QLatin1String("Bash"))
        label = tr("führt aus");
    return detail.isEmpty() ? label : label + u' ' + detail;
}

} // namespace Ravelsund::ClaudeStream
