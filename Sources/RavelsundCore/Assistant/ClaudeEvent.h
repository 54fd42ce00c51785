#pragma once

#include <QString>
#include <optional>
#include <type_traits>
#include <variant>

namespace Ravelsund {

// What an assistant backend reports while the agent works: the command-line
// program's stream and the Agent Client Protocol connection both speak in
// these events, and the conversation turns them into transcript rows.
struct ClaudeEvent
{
    // A run began: the agent's session identifier and model (empty when not reported).
    struct Started
    {
        QString session;
        QString model;
        friend bool operator==(const Started &, const Started &) = default;
    };
    // A further piece of the answer being written.
    struct TextDelta
    {
        QString text;
        friend bool operator==(const TextDelta &, const TextDelta &) = default;
    };
    // One finished block of answer text; replaces the live pieces.
    struct Text
    {
        QString text;
        friend bool operator==(const Text &, const Text &) = default;
    };
    // The agent calls a tool; detail is a one-line description.
    struct Tool
    {
        QString id;
        QString name;
        QString detail;
        friend bool operator==(const Tool &, const Tool &) = default;
    };
    // A tool call was refused by the permission rules.
    struct Denied
    {
        QString toolID;
        QString name;
        friend bool operator==(const Denied &, const Denied &) = default;
    };
    // A usage limit was reached; the text is ready to show.
    struct Limit
    {
        QString text;
        friend bool operator==(const Limit &, const Limit &) = default;
    };
    // A notice for the transcript.
    struct Note
    {
        QString text;
        friend bool operator==(const Note &, const Note &) = default;
    };
    // The run ended; message says why when ok is false.
    struct Finished
    {
        bool ok = false;
        QString message;
        std::optional<QString> session;
        std::optional<double> seconds;
        friend bool operator==(const Finished &, const Finished &) = default;
    };

    using Value = std::variant<Started, TextDelta, Text, Tool, Denied, Limit, Note, Finished>;

    template <class Case, class = std::enable_if_t<std::is_constructible_v<Value, Case>>>
    ClaudeEvent(Case event) : value(std::move(event))
    {}

    static ClaudeEvent started(QString session, QString model) { return Started{std::move(session), std::move(model)}; }
    static ClaudeEvent textDelta(QString text) { return TextDelta{std::move(text)}; }
    static ClaudeEvent text(QString text) { return Text{std::move(text)}; }
    static ClaudeEvent tool(QString id, QString name, QString detail)
    {
        return Tool{std::move(id), std::move(name), std::move(detail)};
    }
    static ClaudeEvent denied(QString toolID, QString name) { return Denied{std::move(toolID), std::move(name)}; }
    static ClaudeEvent limit(QString text) { return Limit{std::move(text)}; }
    static ClaudeEvent note(QString text) { return Note{std::move(text)}; }
    static ClaudeEvent finished(bool ok, QString message, std::optional<QString> session = std::nullopt,
                                std::optional<double> seconds = std::nullopt)
    {
        return Finished{ok, std::move(message), std::move(session), seconds};
    }

    template <class Case> const Case *get() const { return std::get_if<Case>(&value); }
    template <class Case> bool is() const { return std::holds_alternative<Case>(value); }

    // A short text form for logs and test output, such as `tool(t1, Read, a.md)`.
    QString describe() const;

    Value value;

    friend bool operator==(const ClaudeEvent &, const ClaudeEvent &) = default;
};

} // namespace Ravelsund
