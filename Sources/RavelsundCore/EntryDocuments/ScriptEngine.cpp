#include "EntryDocuments/ScriptEngine.h"

#include "EntryDocuments/ScriptError.h"
#include "EntryDocuments/ScriptResult.h"
#include "Foundation/ActorThread.h"
#include "Foundation/ResourceBundle.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/JSONError.h"

#include <JavaScriptCore/JavaScript.h>

#include <QCoroFuture>
#include <QFile>
#include <QUrl>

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

} // namespace

struct ScriptEngine::Context
{
    JSGlobalContextRef context = nullptr;
    JSObjectRef callFunction = nullptr;

    ~Context()
    {
        if (context) {
            if (callFunction)
                JSValueUnprotect(context, callFunction);
            JSGlobalContextRelease(context);
        }
    }

    void start(const QString &scriptText, const QString &sourceURL)
    {
        context = JSGlobalContextCreate(nullptr);
        if (!context)
            throw ScriptError(QStringLiteral("JSContext nicht verfügbar"));
        JSGlobalContextSetName(context, JSText("Ravelsund"));

        JSValueRef exception = nullptr;
        JSEvaluateScript(context, JSText(scriptText), nullptr, JSText(sourceURL), 1, &exception);
        if (exception) {
            const QString text = textForm(context, exception).value_or(QStringLiteral("?"));
            throw ScriptError(QStringLiteral("ravelsund.js lädt nicht: ") + text);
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

    QString call(const QString &name, const QString &argumentsJSON)
    {
        JSValueRef arguments[2] = {JSValueMakeString(context, JSText(name)),
                                   JSValueMakeString(context, JSText(argumentsJSON))};
        JSValueRef exception = nullptr;
        JSValueRef result = JSObjectCallAsFunction(context, callFunction, nullptr, 2, arguments, &exception);
        if (exception)
            throw ScriptError(exceptionText(context, exception));
        std::optional<QString> text;
        if (result && !JSValueIsUndefined(context, result))
            text = textForm(context, result);
        if (!text)
            throw ScriptError(name + QStringLiteral(": kein Ergebnis"));
        return *text;
    }
};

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

ScriptEngine::ScriptEngine() : m_thread(std::make_unique<ActorThread>())
{
    // The bundle beside the executable, else the one in the build tree; its
    // absence is an error the user sees, never the end of the process.
    static const QString folder = ResourceBundle::locate(bundleName);
    const QString current = folder.isEmpty() ? ResourceBundle::locate(bundleName) : folder;
    const auto [text, path] = readScript(current);
    start(text, QUrl::fromLocalFile(path).toString());
}

ScriptEngine::ScriptEngine(const QString &scriptText, const QString &sourceURL)
    : m_thread(std::make_unique<ActorThread>())
{
    start(scriptText, sourceURL);
}

void ScriptEngine::start(const QString &scriptText, const QString &sourceURL)
{
    // The context is made on the engine's own thread and used only there;
    // the caller waits for the start and gets its error.
    m_thread
        ->run([this, scriptText, sourceURL] {
            auto context = std::make_unique<Context>();
            context->start(scriptText, sourceURL);
            m_context = std::move(context);
        })
        .waitForFinished();
}

ScriptEngine::~ScriptEngine()
{
    // The context is released on the thread that used it, after every call
    // still queued.
    m_thread->run([this] { m_context.reset(); }).waitForFinished();
}

// The result of one call, or its error. The error travels inside the
// outcome rather than as the future's exception (which Qt reports as a
// cancellation), so every way of waiting sees a finished future with a result.
struct ScriptEngine::Outcome
{
    JSONValue value;
    std::exception_ptr error;

    JSONValue take() const
    {
        if (error)
            std::rethrow_exception(error);
        return value;
    }
};

QFuture<ScriptEngine::Outcome> ScriptEngine::enqueue(const QString &name, const JSONValue::Array &arguments)
{
    // Written before the script is involved: a value JSON cannot carry ends
    // the call here. (The writer only produces UTF-8.)
    QString argumentsJSON;
    try {
        argumentsJSON = QString::fromUtf8(JSONValue(arguments).toJson());
    } catch (...) {
        return QtFuture::makeReadyFuture(Outcome{JSONValue(), std::current_exception()});
    }
    return m_thread->run([this, name, argumentsJSON] {
        try {
            const QString result = m_context->call(name, argumentsJSON);
            return Outcome{JSONValue::parse(result.toUtf8()), nullptr};
        } catch (...) {
            return Outcome{JSONValue(), std::current_exception()};
        }
    });
}

QCoro::Task<JSONValue> ScriptEngine::call(QString name, JSONValue::Array arguments)
{
    const Outcome outcome = co_await enqueue(name, arguments);
    co_return outcome.take();
}

JSONValue ScriptEngine::callBlocking(const QString &name, const JSONValue::Array &arguments)
{
    QFuture<Outcome> future = enqueue(name, arguments);
    future.waitForFinished();
    return future.result().take();
}

QCoro::Task<QString> ScriptEngine::callForText(QString name, JSONValue::Array arguments)
{
    const JSONValue result = co_await call(name, arguments);
    co_return ScriptResult::string(result, "Text");
}

QCoro::Task<DataFile> ScriptEngine::dataFile(QString text, DataFile::Format format)
{
    co_return DataFile::fromJSON(co_await call(QStringLiteral("dataFile"), arguments(text, toString(format))));
}

QCoro::Task<JSONValue::Object> ScriptEngine::readDocument(QString text, DataFile::Format format)
{
    const JSONValue result = co_await call(QStringLiteral("readDocument"), arguments(text, toString(format)));
    co_return ScriptResult::object(result, "Dokument");
}

QCoro::Task<QString> ScriptEngine::setDocument(JSONValue::Object values, QString text, DataFile::Format format)
{
    co_return co_await callForText(QStringLiteral("setDocument"),
                                   arguments(text, toString(format), JSONValue(std::move(values))));
}

QCoro::Task<QString> ScriptEngine::setDataEntry(QString id, JSONValue value, QString text, DataFile::Format format)
{
    co_return co_await callForText(QStringLiteral("setDataEntry"),
                                   arguments(text, toString(format), id, std::move(value)));
}

QCoro::Task<QString> ScriptEngine::removeDataEntry(QString id, QString text, DataFile::Format format)
{
    co_return co_await callForText(QStringLiteral("removeDataEntry"), arguments(text, toString(format), id));
}

QCoro::Task<QString> ScriptEngine::newDocumentText(Pairs values, DataFile::Format format, std::optional<QString> sample)
{
    JSONValue::Array pairs;
    pairs.reserve(values.size());
    for (auto &[key, value] : values)
        pairs.push_back(arguments(key, std::move(value)));
    co_return co_await callForText(
        QStringLiteral("newDocument"),
        arguments(toString(format), JSONValue(std::move(pairs)), sample.value_or(QString())));
}

QCoro::Task<QString> ScriptEngine::newEntryText(Pairs values)
{
    QString text = QStringLiteral("---\n---\n");
    for (auto &[key, value] : values) {
        const JSONValue result =
            co_await call(QStringLiteral("setField"), arguments(text, key, std::move(value), false));
        text = FieldWrite::fromJSON(result).text;
    }
    co_return text + u'\n';
}

QCoro::Task<FieldWrite> ScriptEngine::setField(QString name, std::optional<JSONValue> value, QString text)
{
    const bool remove = !value.has_value();
    const JSONValue result =
        co_await call(QStringLiteral("setField"), arguments(text, name, value.value_or(JSONValue()), remove));
    co_return FieldWrite::fromJSON(result);
}

QCoro::Task<JSONValue> ScriptEngine::data(QString text)
{
    co_return co_await call(QStringLiteral("data"), arguments(text));
}

QCoro::Task<QString> ScriptEngine::documentRoundTrip(QString text)
{
    co_return co_await callForText(QStringLiteral("documentRoundTrip"), arguments(text));
}

QCoro::Task<QString> ScriptEngine::body(QString text)
{
    co_return co_await callForText(QStringLiteral("body"), arguments(text));
}

QCoro::Task<QString> ScriptEngine::setBody(QString body, QString text)
{
    co_return co_await callForText(QStringLiteral("setBody"), arguments(text, body));
}

QCoro::Task<std::map<QString, QStringList>> ScriptEngine::propertyOrder(QString schemaText)
{
    const JSONValue result = co_await call(QStringLiteral("propertyOrder"), arguments(schemaText));
    std::map<QString, QStringList> order;
    for (const auto &[path, names] : ScriptResult::object(result, "propertyOrder")) {
        QStringList list;
        for (const JSONValue &name : ScriptResult::array(names, "propertyOrder"))
            list << ScriptResult::string(name, "propertyOrder");
        order.emplace(path, list);
    }
    co_return order;
}

QCoro::Task<ValidationResult> ScriptEngine::validate(JSONValue data, JSONValue schema)
{
    co_return ValidationResult::fromJSON(
        co_await call(QStringLiteral("validate"), arguments(std::move(schema), std::move(data))));
}

} // namespace Ravelsund
