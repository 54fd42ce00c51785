#pragma once

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/FieldWrite.h"
#include "EntryDocuments/ValidationResult.h"
#include "ProjectModel/JSONValue.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund {

class ActorThread;

// The bridge to the script "ravelsund.js", which reads and rewrites entry and
// data-file text and validates entry data. The script runs in its own
// JavaScriptCore context on the engine's own thread; calls run there one at a
// time, whole. Every operation sends the whole file text and gets the whole
// new text back. The context has no host functions: whatever a site's files
// hold, the script can only compute text.
//
// From the GUI thread: co_await engine.setField(…). From another actor's
// thread: engine.callBlocking(…) waits for the call's turn and its result.
class ScriptEngine
{
public:
    using Pairs = std::vector<std::pair<QString, JSONValue>>;

    // Loads ravelsund.js from the core library's resource bundle. Throws
    // ScriptError when it cannot be started.
    ScriptEngine();
    // Starts the engine on another script text (tools and tests). The source
    // address names the script in the engine's error texts.
    explicit ScriptEngine(const QString &scriptText, const QString &sourceURL = QStringLiteral("ravelsund.js"));
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    // The script in a bundle folder, with its file path. Throws
    // ScriptError("ravelsund.js fehlt im Bundle") when the folder is empty or
    // missing, or the file is missing or not UTF-8.
    static std::pair<QString, QString> readScript(const QString &bundleFolder);

    // The generic call: RV.call(name, JSON of the arguments), its result read
    // as JSON. Throws ScriptError, or JSONError for arguments that cannot be
    // written or a result that is not JSON.
    QCoro::Task<JSONValue> call(QString name, JSONValue::Array arguments);
    JSONValue callBlocking(const QString &name, const JSONValue::Array &arguments);

    // Data files and documents.
    QCoro::Task<DataFile> dataFile(QString text, DataFile::Format format);
    QCoro::Task<JSONValue::Object> readDocument(QString text, DataFile::Format format);
    QCoro::Task<QString> setDocument(JSONValue::Object values, QString text, DataFile::Format format);
    QCoro::Task<QString> setDataEntry(QString id, JSONValue value, QString text, DataFile::Format format);
    QCoro::Task<QString> removeDataEntry(QString id, QString text, DataFile::Format format);
    QCoro::Task<QString> newDocumentText(Pairs values, DataFile::Format format, std::optional<QString> sample);
    QCoro::Task<QString> newEntryText(Pairs values);

    // Entries with front matter.
    QCoro::Task<FieldWrite> setField(QString name, std::optional<JSONValue> value, QString text);
    QCoro::Task<JSONValue> data(QString text);
    QCoro::Task<QString> documentRoundTrip(QString text);
    QCoro::Task<QString> body(QString text);
    QCoro::Task<QString> setBody(QString body, QString text);

    // Schemas: property names per object path ("" for the top level, nested
    // names joined by "."), in the schema file's own order; and validation.
    QCoro::Task<std::map<QString, QStringList>> propertyOrder(QString schemaText);
    QCoro::Task<ValidationResult> validate(JSONValue data, JSONValue schema);

private:
    struct Context;
    struct Outcome;

    void start(const QString &scriptText, const QString &sourceURL);
    // Queues one call; its error travels inside the outcome, not the future.
    QFuture<Outcome> enqueue(const QString &name, const JSONValue::Array &arguments);

    QCoro::Task<QString> callForText(QString name, JSONValue::Array arguments);

    std::unique_ptr<ActorThread> m_thread;
    std::unique_ptr<Context> m_context; // touched only on m_thread
};

} // namespace Ravelsund
