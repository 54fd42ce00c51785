#include "EntryDocuments/ScriptEngine.h"

#include "EntryDocuments/ScriptError.h"
#include "EntryDocuments/ScriptResult.h"
#include "Foundation/ActorThread.h"
#include "Foundation/CancellationError.h"
#include "Foundation/ResourceBundle.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/JSONError.h"

#include <JavaScriptCore/JavaScript.h>

#include <QCoroFuture>
#include <QCoreApplication>
#include <QLocale>
#include <QFile>
#include <QUrl>

#include <mutex>

#include <time.h>

// Exported by libjavascriptcoregtk but missing from its public headers: a
// limit on the processor time one entry into the engine may use, checked by
// the engine's watchdog, which then asks the callback whether to stop the
// script. The callback returning false lets the script go on and disarms the
// watchdog; setting the limit again from inside the callback re-arms it.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void *data);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void *data);
// The engine's options (public in its GLib interface, jsc/JSCOptions.h, whose
// header would pull GLib in); gboolean is an int.
int jsc_options_set_boolean(const char *option, int value);
}

namespace Ravelsund {

namespace {

const QString bundleName = QStringLiteral("Ravelsund_RavelsundCore.bundle");
const QString missingScript = QStringLiteral("ravelsund.js fehlt im Bundle");

// A JavaScript string made from a QString's UTF-16 units (a NUL inside the
// text stays part of it), released when it goes out of scope.
class JSText
{
public:
    explicit JSText(const QString &text)
        : m_string(JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size())))
    {}
    explicit JSText(const char *latin1) : m_string(JSStringCreateWithUTF8CString(latin1)) {}
    ~JSText() { JSStringRelease(m_string); }
    JSText(const JSText &) = delete;
    JSText &operator=(const JSText &) = delete;
    operator JSStringRef() const { return m_string; }

private:
    JSStringRef m_string;
};

// The text form of a value (what String(value) gives), or nothing when taking
// it throws.
std::optional<QString> textForm(JSContextRef context, JSValueRef value)
{
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &exception);
    if (!string)
        return std::nullopt;
    QString text(reinterpret_cast<const QChar *>(JSStringGetCharactersPtr(string)),
                 qsizetype(JSStringGetLength(string)));
    JSStringRelease(string);
    if (exception)
        return std::nullopt;
    return text;
}

// The script line an exception was thrown on (its "line" property), if any.
std::optional<int> exceptionLine(JSContextRef context, JSValueRef exception)
{
    if (!JSValueIsObject(context, exception))
        return std::nullopt;
    JSObjectRef object = JSValueToObject(context, exception, nullptr);
    JSValueRef readError = nullptr;
    JSValueRef line = object ? JSObjectGetProperty(context, object, JSText("line"), &readError) : nullptr;
    if (readError || !line || !JSValueIsNumber(context, line))
        return std::nullopt;
    const double number = JSValueToNumber(context, line, nullptr);
    if (!(number >= 1 && number <= 1e9))
        return std::nullopt;
    return int(number);
}

// The text of an exception: its "message" when that is defined, else its
// text form, else "?".
QString exceptionText(JSContextRef context, JSValueRef exception)
{
    if (JSValueIsObject(context, exception)) {
        JSObjectRef object = JSValueToObject(context, exception, nullptr);
        JSValueRef readError = nullptr;
        JSValueRef message = object ? JSObjectGetProperty(context, object, JSText("message"), &readError) : nullptr;
        if (!readError && message && !JSValueIsUndefined(context, message)) {
            if (auto text = textForm(context, message))
                return *text;
        }
    }
    if (auto text = textForm(context, exception))
        return *text;
    return QStringLiteral("?");
}

// The argument list of a call. Built outside the coroutines: g++ 12 cannot
// keep a braced list alive across co_await.
template <class... Values> JSONValue::Array arguments(Values &&...values)
{
    JSONValue::Array list;
    list.reserve(sizeof...(values));
    (list.push_back(JSONValue(std::forward<Values>(values))), ...);
    return list;
}

// The arguments of a write with the schema of what it writes at the end;
// without a schema the list stays as it is.
JSONValue::Array withSchema(JSONValue::Array arguments, JSONValue schema)
{
    if (!schema.isNull())
        arguments.push_back(std::move(schema));
    return arguments;
}

// The processor time the calling thread has used.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How often a running script is checked for its limit and for a stop.
constexpr std::chrono::milliseconds checkInterval{50};

QString seconds(std::chrono::milliseconds time)
{
    return QLocale(QLocale::German).toString(double(time.count()) / 1000.0, 'g', 3);
}

// One JavaScript context with the script evaluated in it and its RV.call;
// made, used and released only on the engine's thread.
struct Context
{
    JSContextGroupRef group = nullptr;
    JSGlobalContextRef context = nullptr;
    JSObjectRef callFunction = nullptr;

    // The run in progress: when it started, its limit, and why the watchdog
    // stopped it.
    enum class Stopped { No, TimeLimit, Cancelled };
    std::chrono::nanoseconds runStart{};
    std::chrono::milliseconds timeLimit{};
    std::stop_token stop;
    Stopped stopped = Stopped::No;
    // Once the watchdog stopped a script, it does not fire again in that
    // context group: the context is replaced before the next call.
    bool spent = false;

    explicit Context(std::chrono::milliseconds limit) : timeLimit(limit) {}
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    ~Context()
    {
        if (context) {
            if (callFunction)
                JSValueUnprotect(context, callFunction);
            JSGlobalContextRelease(context);
        }
        if (group)
            JSContextGroupRelease(group);
    }

    static bool shouldTerminate(JSContextRef, void *data)
    {
        auto *self = static_cast<Context *>(data);
        if (self->stop.stop_requested())
            self->stopped = Stopped::Cancelled;
        else if (threadTime() - self->runStart >= self->timeLimit)
            self->stopped = Stopped::TimeLimit;
        else {
            self->arm();
            return false;
        }
        return true;
    }

    void arm() { JSContextGroupSetExecutionTimeLimit(group, std::chrono::duration<double>(std::min<std::chrono::milliseconds>(checkInterval, timeLimit)).count(), &Context::shouldTerminate, this); }

    // Starts the clock for one entry into the script.
    void beginRun(std::stop_token token)
    {
        stop = std::move(token);
        stopped = Stopped::No;
        runStart = threadTime();
        arm();
    }

    // After a run that left an exception: the error it ends with.
    [[noreturn]] void fail(JSValueRef exception, const QString &what, const QString &prefix)
    {
        switch (stopped) {
        case Stopped::Cancelled:
            throw CancellationError();
        case Stopped::TimeLimit:
            spent = true;
            throw ScriptError(QCoreApplication::translate("ScriptEngine",
                                                          "ravelsund.js: „%1“ lief länger als %2 Sekunden und wurde abgebrochen")
                                  .arg(what, seconds(timeLimit)));
        case Stopped::No:
            break;
        }
        throw ScriptError(prefix + exceptionText(context, exception), exceptionLine(context, exception));
    }

    // Once per process, before the first context: the engine's top JIT tier
    // (FTL) is left out. The script's calls are short and every engine
    // compiles for itself; measured on reading 5,000 entries, FTL's
    // compiling cost about half of all processor time and won nothing back.
    static void configureOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] { jsc_options_set_boolean("useFTLJIT", 0); });
    }

    void start(const QString &scriptText, const QString &sourceURL, std::stop_token token)
    {
        configureOnce();
        group = JSContextGroupCreate();
        context = group ? JSGlobalContextCreateInGroup(group, nullptr) : nullptr;
        if (!context)
            throw ScriptError(QStringLiteral("JSContext nicht verfügbar"));
        JSGlobalContextSetName(context, JSText("Ravelsund"));

        JSValueRef exception = nullptr;
        beginRun(std::move(token));
        JSEvaluateScript(context, JSText(scriptText), nullptr, JSText(sourceURL), 1, &exception);
        if (exception) {
            if (stopped == Stopped::No) {
                const QString text = textForm(context, exception).value_or(QStringLiteral("?"));
                throw ScriptError(QStringLiteral("ravelsund.js lädt nicht: ") + text, exceptionLine(context, exception));
            }
            fail(exception, QStringLiteral("Laden"), QString());
        }

        JSObjectRef global = JSContextGetGlobalObject(context);
        JSValueRef rv = JSObjectGetProperty(context, global, JSText("RV"), &exception);
        if (exception || !rv || !JSValueIsObject(context, rv))
            throw ScriptError(QStringLiteral("RV.call fehlt"));
        JSObjectRef rvObject = JSValueToObject(context, rv, &exception);
        JSValueRef call = rvObject ? JSObjectGetProperty(context, rvObject, JSText("call"), &exception) : nullptr;
        if (exception || !call || JSValueIsUndefined(context, call) || !JSValueIsObject(context, call))
            throw ScriptError(QStringLiteral("RV.call fehlt"));
        JSObjectRef function = JSValueToObject(context, call, &exception);
        if (exception || !function || !JSObjectIsFunction(context, function))
            throw ScriptError(QStringLiteral("RV.call fehlt"));
        JSValueProtect(context, function);
        callFunction = function;
    }

    QString call(const QString &name, const QString &argumentsJSON, std::stop_token token)
    {
        JSValueRef arguments[2] = {JSValueMakeString(context, JSText(name)),
                                   JSValueMakeString(context, JSText(argumentsJSON))};
        JSValueRef exception = nullptr;
        beginRun(std::move(token));
        JSValueRef result = JSObjectCallAsFunction(context, callFunction, nullptr, 2, arguments, &exception);
        if (exception)
            fail(exception, name, QString());
        std::optional<QString> text;
        if (result && !JSValueIsUndefined(context, result))
            text = textForm(context, result);
        if (!text)
            throw ScriptError(name + QStringLiteral(": kein Ergebnis"));
        return *text;
    }
};

} // namespace

// What the engine's operations share with the engine: its thread and its
// context. Operations hold it, so it lives until the last of them ended.
class ScriptEngineState
{
public:
    // Touched only on the thread: the script (read there when it comes
    // from the bundle), its context, and the error the start ended with.
    std::optional<QString> scriptText;
    QString sourceURL;
    std::chrono::milliseconds timeLimit{};
    std::unique_ptr<Context> context;
    std::exception_ptr startError;

    QFuture<void> started;
    ActorThread thread{[this] { context.reset(); }}; // last: ends first, releasing the context on its thread

    // On the thread: a new context with the script evaluated in it; a
    // failure is kept as the engine's start error.
    void start(std::stop_token token)
    {
        try {
            if (!scriptText) {
                // The bundle beside the executable, else the one in the build
                // tree; its absence is an error the user sees, never the end
                // of the process.
                static const QString folder = ResourceBundle::locate(bundleName);
                const QString current = folder.isEmpty() ? ResourceBundle::locate(bundleName) : folder;
                auto [text, path] = ScriptEngine::readScript(current);
                scriptText = std::move(text);
                sourceURL = QUrl::fromLocalFile(path).toString();
            }
            auto fresh = std::make_unique<Context>(timeLimit);
            fresh->start(*scriptText, sourceURL, std::move(token));
            context = std::move(fresh);
        } catch (...) {
            startError = std::current_exception();
            throw;
        }
    }

    // Queues one call.
    QFuture<JSONValue> enqueue(const QString &name, const JSONValue::Array &arguments)
    {
        // Written before the script is involved: a value JSON cannot carry
        // ends the call here. (The writer only produces UTF-8.)
        QString argumentsJSON;
        try {
            argumentsJSON = QString::fromUtf8(JSONValue(arguments).toJson());
        } catch (...) {
            QPromise<JSONValue> failed;
            failed.start();
            failed.setException(std::current_exception());
            failed.finish();
            return failed.future();
        }
        return thread.run([this, name, argumentsJSON](std::stop_token token) {
            if (context && context->spent) {
                context.reset();
                start(token);
            }
            if (!context) {
                if (startError)
                    std::rethrow_exception(startError);
                throw CancellationError();
            }
            const QString result = context->call(name, argumentsJSON, std::move(token));
            return JSONValue::parse(result.toUtf8());
        });
    }
};

namespace {

using State = std::shared_ptr<ScriptEngineState>;

// The calls, as coroutines that hold the state: never the engine itself,
// which may be gone when they resume.
QCoro::Task<JSONValue> callOn(State state, QString name, JSONValue::Array arguments)
{
    co_return co_await state->enqueue(name, arguments);
}

template <class T, class Read> QCoro::Task<T> readResult(QCoro::Task<JSONValue> call, Read read)
{
    const JSONValue result = co_await std::move(call);
    co_return read(result);
}

QCoro::Task<QString> textCall(State state, QString name, JSONValue::Array arguments)
{
    const JSONValue result = co_await state->enqueue(name, arguments);
    co_return ScriptResult::string(result, "Text");
}

QCoro::Task<> awaitStart(State state)
{
    co_await state->started;
}

QCoro::Task<QString> newEntryTextOn(State state, ScriptEngine::Pairs values, JSONValue schema)
{
    QString text = QStringLiteral("---\n---\n");
    for (auto &[key, value] : values) {
        const JSONValue result = co_await state->enqueue(
            QStringLiteral("setField"), withSchema(arguments(text, key, std::move(value), false), schema));
        text = FieldWrite::fromJSON(result).text;
    }
    co_return text + u'\n';
}

} // namespace

std::pair<QString, QString> ScriptEngine::readScript(const QString &bundleFolder)
{
    if (bundleFolder.isEmpty())
        throw ScriptError(missingScript);
    const QString path = bundleFolder + QStringLiteral("/ravelsund.js");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScriptError(missingScript);
    const QByteArray bytes = file.readAll();
    const std::optional<QString> text = SiteFiles::decodeUtf8(bytes);
    if (!text)
        throw ScriptError(missingScript);
    return {*text, path};
}

ScriptEngine::ScriptEngine() : m_state(std::make_shared<ScriptEngineState>())
{
    ScriptEngineState *state = m_state.get();
    state->timeLimit = defaultTimeLimit;
    state->started = state->thread.run([state](std::stop_token token) { state->start(std::move(token)); });
}

ScriptEngine::ScriptEngine(const QString &scriptText, const QString &sourceURL, std::chrono::milliseconds timeLimit)
    : m_state(std::make_shared<ScriptEngineState>())
{
    ScriptEngineState *state = m_state.get();
    state->scriptText = scriptText;
    state->sourceURL = sourceURL;
    state->timeLimit = timeLimit;
    state->started = state->thread.run([state](std::stop_token token) { state->start(std::move(token)); });
}

ScriptEngine::~ScriptEngine()
{
    // Operations still running hold the state; they end with
    // CancellationError, and the last of them ends the thread.
    m_state->thread.requestStop();
}

QCoro::Task<> ScriptEngine::ready()
{
    return awaitStart(m_state);
}

void ScriptEngine::waitUntilReady()
{
    m_state->thread.assertNotCurrent("ScriptEngine::waitUntilReady");
    const State state = m_state;
    state->started.waitForFinished();
}

QCoro::Task<JSONValue> ScriptEngine::call(QString name, JSONValue::Array arguments)
{
    return callOn(m_state, std::move(name), std::move(arguments));
}

JSONValue ScriptEngine::callBlocking(const QString &name, const JSONValue::Array &arguments)
{
    m_state->thread.assertNotCurrent("ScriptEngine::callBlocking");
    const State state = m_state; // kept while waiting, should the engine go meanwhile
    QFuture<JSONValue> future = state->enqueue(name, arguments);
    future.waitForFinished();
    return future.result();
}

QCoro::Task<DataFile> ScriptEngine::dataFile(QString text, DataFile::Format format)
{
    return readResult<DataFile>(callOn(m_state, QStringLiteral("dataFile"), arguments(text, toString(format))),
                                [](const JSONValue &result) { return DataFile::fromJSON(result); });
}

QCoro::Task<JSONValue::Object> ScriptEngine::readDocument(QString text, DataFile::Format format)
{
    return readResult<JSONValue::Object>(
        callOn(m_state, QStringLiteral("readDocument"), arguments(text, toString(format))),
        [](const JSONValue &result) { return ScriptResult::object(result, "Dokument"); });
}

QCoro::Task<QString> ScriptEngine::setDocument(JSONValue::Object values, QString text, DataFile::Format format,
                                               JSONValue schema)
{
    return textCall(m_state, QStringLiteral("setDocument"),
                    withSchema(arguments(text, toString(format), JSONValue(std::move(values))), std::move(schema)));
}

QCoro::Task<QString> ScriptEngine::setDataEntry(QString id, JSONValue value, QString text, DataFile::Format format,
                                                JSONValue schema)
{
    return textCall(m_state, QStringLiteral("setDataEntry"),
                    withSchema(arguments(text, toString(format), id, std::move(value)), std::move(schema)));
}

QCoro::Task<QString> ScriptEngine::removeDataEntry(QString id, QString text, DataFile::Format format)
{
    return textCall(m_state, QStringLiteral("removeDataEntry"), arguments(text, toString(format), id));
}

QCoro::Task<QString> ScriptEngine::newDocumentText(Pairs values, DataFile::Format format, std::optional<QString> sample,
                                                   JSONValue schema)
{
    JSONValue::Array pairs;
    pairs.reserve(values.size());
    for (auto &[key, value] : values) {
        JSONValue::Array pair;
        pair.reserve(2);
        pair.emplace_back(key);
        pair.push_back(std::move(value));
        pairs.emplace_back(std::move(pair));
    }
    return textCall(m_state, QStringLiteral("newDocument"),
                    withSchema(arguments(toString(format), JSONValue(std::move(pairs)), sample.value_or(QString())),
                               std::move(schema)));
}

QCoro::Task<QString> ScriptEngine::newEntryText(Pairs values, JSONValue schema)
{
    return newEntryTextOn(m_state, std::move(values), std::move(schema));
}

QCoro::Task<FieldWrite> ScriptEngine::setField(QString name, std::optional<JSONValue> value, QString text,
                                               JSONValue schema)
{
    const bool remove = !value.has_value();
    return readResult<FieldWrite>(
        callOn(m_state, QStringLiteral("setField"),
               withSchema(arguments(text, name, value.value_or(JSONValue()), remove), std::move(schema))),
        [](const JSONValue &result) { return FieldWrite::fromJSON(result); });
}

QCoro::Task<JSONValue> ScriptEngine::data(QString text)
{
    return callOn(m_state, QStringLiteral("data"), arguments(text));
}

QCoro::Task<QString> ScriptEngine::documentRoundTrip(QString text)
{
    return textCall(m_state, QStringLiteral("documentRoundTrip"), arguments(text));
}

QCoro::Task<QString> ScriptEngine::body(QString text)
{
    return textCall(m_state, QStringLiteral("body"), arguments(text));
}

QCoro::Task<QString> ScriptEngine::setBody(QString body, QString text)
{
    return textCall(m_state, QStringLiteral("setBody"), arguments(text, body));
}

QCoro::Task<std::map<QString, QStringList>> ScriptEngine::propertyOrder(QString schemaText)
{
    return readResult<std::map<QString, QStringList>>(
        callOn(m_state, QStringLiteral("propertyOrder"), arguments(schemaText)), [](const JSONValue &result) {
            std::map<QString, QStringList> order;
            for (const auto &[path, names] : ScriptResult::object(result, "propertyOrder")) {
                QStringList list;
                for (const JSONValue &name : ScriptResult::array(names, "propertyOrder"))
                    list << ScriptResult::string(name, "propertyOrder");
                order.emplace(path, list);
            }
            return order;
        });
}

QCoro::Task<ValidationResult> ScriptEngine::validate(JSONValue data, JSONValue schema)
{
    return readResult<ValidationResult>(
        callOn(m_state, QStringLiteral("validate"), arguments(std::move(schema), std::move(data))),
        [](const JSONValue &result) { return ValidationResult::fromJSON(result); });
}

} // namespace Ravelsund
