#pragma once

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/FieldWrite.h"
#include "EntryDocuments/ValidationResult.h"
#include "ProjectModel/JSONValue.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund {

class ScriptEngineState;

// The bridge to the script "ravelsund.js", which reads and rewrites entry and
// data-file text and validates entry data. The script runs in its own
// JavaScriptCore context on the engine's own thread; calls run there one at a
// time, whole. Every operation sends the whole file text and gets the whole
// new text back. The context has no host functions: whatever a site's files
// hold, the script can only compute text.
//
// From the GUI thread: co_await engine.setField(…). From another actor's
// thread: engine.callBlocking(…) waits for the call's turn and its result.
//
// Starting: the constructor returns at once; reading and evaluating the
// script (a few tenths of a second) happen on the engine's thread. A start
// that failed is reported by ready() and by every call, as the ScriptError
// the start ended with.
//
// Time limit: every call, and the start, may use timeLimit of the thread's
// processor time; a script that runs longer is stopped and the call ends
// with a ScriptError. The next call starts clean.
//
// Lifetime: operations keep the engine's shared state alive while they run,
// so destroying the engine with calls pending is safe. The destructor
// cancels: calls still queued, a call running and the multi-step operations'
// later steps end with CancellationError; it waits for none of them.
// A thread that calls callBlocking() must not outlive the engine object
// itself: an actor (a site's repository) whose thread calls the engine is
// destroyed before it, which its owner gets by declaring the engine first
// (members are destroyed in reverse order). A blocking call that is waiting
// when the engine goes ends with CancellationError.
class ScriptEngine
{
public:
    using Pairs = std::vector<std::pair<QString, JSONValue>>;

    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};

    // Loads ravelsund.js from the core library's resource bundle; a missing
    // script is reported as ScriptError("ravelsund.js fehlt im Bundle").
    ScriptEngine();
    // Starts the engine on another script text (tools and tests). The source
    // address names the script in the engine's error texts.
    explicit ScriptEngine(const QString &scriptText, const QString &sourceURL = QStringLiteral("ravelsund.js"),
                          std::chrono::milliseconds timeLimit = defaultTimeLimit);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    // Ends when the start has ended; throws the ScriptError it failed with.
    QCoro::Task<> ready();
    // The same, waiting (not on the GUI thread).
    void waitUntilReady();

    // The script in a bundle folder, with its file path. Throws
    // ScriptError("ravelsund.js fehlt im Bundle") when the folder is empty or
    // missing, or the file is missing or not UTF-8.
    static std::pair<QString, QString> readScript(const QString &bundleFolder);

    // The generic call: RV.call(name, JSON of the arguments), its result read
    // as JSON. Throws ScriptError, or JSONError for arguments that cannot be
    // written or a result that is not JSON.
    QCoro::Task<JSONValue> call(QString name, JSONValue::Array arguments);
    JSONValue callBlocking(const QString &name, const JSONValue::Array &arguments);

    // Data files and documents. Writes take the JSON schema of one entry
    // (null for none): where it asks for a string, a text that a YAML reader
    // would take for a date is written in quotes; texts that read as
    // numbers, booleans or null are quoted with or without it.
    QCoro::Task<DataFile> dataFile(QString text, DataFile::Format format);
    QCoro::Task<JSONValue::Object> readDocument(QString text, DataFile::Format format);
    QCoro::Task<QString> setDocument(JSONValue::Object values, QString text, DataFile::Format format,
                                     JSONValue schema = JSONValue());
    QCoro::Task<QString> setDataEntry(QString id, JSONValue value, QString text, DataFile::Format format,
                                      JSONValue schema = JSONValue());
    QCoro::Task<QString> removeDataEntry(QString id, QString text, DataFile::Format format);
    QCoro::Task<QString> newDocumentText(Pairs values, DataFile::Format format, std::optional<QString> sample,
                                         JSONValue schema = JSONValue());
    QCoro::Task<QString> newEntryText(Pairs values, JSONValue schema = JSONValue());

    // Entries with front matter.
    QCoro::Task<FieldWrite> setField(QString name, std::optional<JSONValue> value, QString text,
                                     JSONValue schema = JSONValue());
    QCoro::Task<JSONValue> data(QString text);
    QCoro::Task<QString> documentRoundTrip(QString text);
    QCoro::Task<QString> body(QString text);
    QCoro::Task<QString> setBody(QString body, QString text);

    // Schemas: property names per object path ("" for the top level, nested
    // names joined by "."), in the schema file's own order; and validation.
    QCoro::Task<std::map<QString, QStringList>> propertyOrder(QString schemaText);
    QCoro::Task<ValidationResult> validate(JSONValue data, JSONValue schema);

private:
    std::shared_ptr<ScriptEngineState> m_state;
};

} // namespace Ravelsund
