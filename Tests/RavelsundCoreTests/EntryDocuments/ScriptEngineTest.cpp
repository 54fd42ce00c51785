// The bridge to the script, driven with small scripts of our own so every
// path of the call protocol can be provoked.

#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptError.h"
#include "Foundation/CancellationError.h"
#include "ProjectModel/JSONError.h"
#include "Support/AwaitTask.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

using namespace Ravelsund;

namespace {

// Records every call and answers each name with a result of the right shape;
// "lastCall" gives back what the previous call received.
const char *recorder = R"JS(
var last = null;
var canned = {
  dataFile: { shape: "object", entries: [{ id: "a", data: { n: 1 } }] },
  readDocument: { title: "T" },
  setField: { text: "NEU", method: "append" },
  data: { title: "T" },
  propertyOrder: { "": ["title", "2", "date"], "seo": ["image"] },
  validate: { valid: false, errors: [{ path: "/title", keyword: "maxLength", message: "zu lang", params: { limit: 3 } }] }
};
globalThis.RV = { call: function (name, json) {
  if (name === "lastCall") return JSON.stringify(last);
  last = { name: name, args: JSON.parse(json), argumentCount: arguments.length };
  return JSON.stringify(Object.prototype.hasOwnProperty.call(canned, name) ? canned[name] : "text of " + name);
} };
)JS";

// Answers by call name with the misbehaviour that name asks for.
const char *misbehaving = R"JS(
var calls = 0;
globalThis.RV = { call: function (name, json) {
  calls++;
  switch (name) {
    case "throwError": throw new Error("Kaputt: " + JSON.parse(json)[0]);
    case "throwText": throw "nur Text";
    case "throwNoText": throw { toString: function () { throw new Error("nein"); } };
    case "throwPlainObject": throw { code: 7 };
    case "returnNothing": return;
    case "returnUndefined": return undefined;
    case "returnNull": return null;
    case "returnBareText": return "ohne Anführungszeichen";
    case "returnNoTextForm": return Object.create(null);
    case "echo": return JSON.stringify(JSON.parse(json)[0]);
    case "calls": return JSON.stringify(calls);
    case "length": return JSON.stringify(JSON.parse(json)[0].length);
    case "wrongMethod": return JSON.stringify({ text: "x", method: "magic" });
    case "dataFile": return JSON.stringify({ shape: "array", entries: [{ id: "a" }] });
  }
  throw new Error("unbekannt: " + name);
} };
)JS";

// Blocks the test until the task has ended and lets its exception out, which the EXPECT_THROW
// checks rely on. The caller's event loop keeps running meanwhile, so timers set up by a test can
// fire.
template <class T> T run(QCoro::Task<T> task)
{
    return Testing::awaitTask(std::move(task));
}

// The recorder answers "lastCall" before it stores anything, so asking does not overwrite the call
// being asked about.
JSONValue lastCall(ScriptEngine &engine)
{
    return run(engine.call(QStringLiteral("lastCall"), {}));
}

// Turns the outcome of an action into one text that can be compared. A ScriptError gives its bare
// message; other standard exceptions get the prefix "other: ", so an error of the wrong type
// cannot pass for the expected one. An action that succeeds gives "no error".
QString scriptErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ScriptError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(ScriptEngine, SendsEachTypedOperationWithTheProtocolsNameAndArgumentOrder)
{
    ScriptEngine engine(QString::fromUtf8(recorder));
    using F = DataFile::Format;
    // Holds a fraction, a whole number and a null, to show that nested values arrive unchanged.
    const JSONValue value = JSONValue::parse(R"({"a":[1,2.5,null]})");
    JSONValue::Object values{{QStringLiteral("title"), JSONValue("T")}};

    struct Case
    {
        std::function<void()> call;
        const char *expected; // {"name": …, "args": […]}
    };
    // The script's argument order differs from that of the C++ methods: the document text comes
    // first, then the format, then the rest. New document values travel as a list of pairs,
    // because their order counts: "b" stays before "a", which an object with sorted keys would
    // lose. For setField the last argument tells two nulls apart: writing a null sends false, and
    // passing no value at all sends true.
    const std::vector<Case> cases{
        {[&] { run(engine.dataFile("TEXT", F::Json)); }, R"({"name":"dataFile","args":["TEXT","json"]})"},
        {[&] { run(engine.readDocument("TEXT", F::Yaml)); }, R"({"name":"readDocument","args":["TEXT","yaml"]})"},
        {[&] { run(engine.setDocument(values, "TEXT", F::Toml)); },
         R"({"name":"setDocument","args":["TEXT","toml",{"title":"T"}]})"},
        {[&] { run(engine.setDataEntry("id1", value, "TEXT", F::Json)); },
         R"({"name":"setDataEntry","args":["TEXT","json","id1",{"a":[1,2.5,null]}]})"},
        {[&] { run(engine.removeDataEntry("id1", "TEXT", F::Yaml)); },
         R"({"name":"removeDataEntry","args":["TEXT","yaml","id1"]})"},
        {[&] {
             // Without a sample an empty text is sent, so the script still gets three arguments.
             run(engine.newDocumentText({{"b", 1}, {"a", "x"}}, F::Json, std::nullopt));
         },
         R"({"name":"newDocument","args":["json",[["b",1],["a","x"]],""]})"},
        {[&] { run(engine.newDocumentText({}, F::Yaml, QStringLiteral("SAMPLE"))); },
         R"({"name":"newDocument","args":["yaml",[],"SAMPLE"]})"},
        {[&] { run(engine.setField("title", JSONValue("Neu"), "TEXT")); },
         R"({"name":"setField","args":["TEXT","title","Neu",false]})"},
        {[&] { run(engine.setField("title", JSONValue(), "TEXT")); },
         R"({"name":"setField","args":["TEXT","title",null,false]})"},
        {[&] { run(engine.setField("title", std::nullopt, "TEXT")); },
         R"({"name":"setField","args":["TEXT","title",null,true]})"},
        {[&] { run(engine.data("TEXT")); }, R"({"name":"data","args":["TEXT"]})"},
        {[&] { run(engine.documentRoundTrip("TEXT")); }, R"({"name":"documentRoundTrip","args":["TEXT"]})"},
        {[&] { run(engine.body("TEXT")); }, R"({"name":"body","args":["TEXT"]})"},
        {[&] { run(engine.setBody("BODY", "TEXT")); }, R"({"name":"setBody","args":["TEXT","BODY"]})"},
        {[&] { run(engine.propertyOrder("SCHEMA")); }, R"({"name":"propertyOrder","args":["SCHEMA"]})"},
        {[&] { run(engine.validate(JSONValue("DATA"), JSONValue("SCHEMA"))); },
         R"({"name":"validate","args":["SCHEMA","DATA"]})"},
    };
    for (const Case &c : cases) {
        c.call();
        JSONValue expected = JSONValue::parse(c.expected);
        // The count is that of RV.call itself: the name and one JSON text holding the whole
        // argument list, however many arguments the operation has.
        expected.objectValue()->emplace(QStringLiteral("argumentCount"), JSONValue(2));
        EXPECT_EQ(lastCall(engine), expected) << c.expected;
    }
}

TEST(ScriptEngine, ReadsTypedResults)
{
    // The recorder's answers depend on the name alone, so the arguments below are mere fillers.
    ScriptEngine engine(QString::fromUtf8(recorder));
    EXPECT_EQ(run(engine.body("x")), QStringLiteral("text of body"));
    EXPECT_EQ(run(engine.setField("a", JSONValue(1), "x")), (FieldWrite{QStringLiteral("NEU"), WriteMethod::Append}));
    const DataFile file = run(engine.dataFile("x", DataFile::Format::Json));
    EXPECT_EQ(file.shape, DataFile::Shape::Object);
    ASSERT_EQ(file.entries.size(), 1u);
    EXPECT_EQ(file.entries[0].id, QStringLiteral("a"));
    const auto order = run(engine.propertyOrder("{}"));
    // The key order arrives as a list. Read from the keys of a JavaScript object, "2" would come
    // first, since integer-like keys are enumerated before the others.
    EXPECT_EQ(order.at(QString()), (QStringList{"title", "2", "date"}));
    EXPECT_EQ(order.at(QStringLiteral("seo")), QStringList{"image"});
    const ValidationResult result = run(engine.validate(JSONValue(), JSONValue()));
    EXPECT_FALSE(result.valid);
    ASSERT_EQ(result.errors.size(), 1u);
    // The message is built from the keyword "maxLength" and its limit of 3; the script's own "zu
    // lang" is not used.
    EXPECT_EQ(result.errors[0].plainMessage(), QStringLiteral("Höchstens 3 Zeichen"));
}

TEST(ScriptEngine, NewEntryTextChainsFieldWritesAndEndsWithALineBreak)
{
    ScriptEngine engine(QString::fromUtf8(recorder));
    // The start is an empty front matter block, which is passed to setField. The text that comes
    // back, "NEU", is the whole document from then on and gets the final line break.
    EXPECT_EQ(run(engine.newEntryText({{"title", "T"}})), QStringLiteral("NEU\n"));
    EXPECT_EQ(lastCall(engine), JSONValue::parse(R"({"name":"setField","args":["---\n---\n","title","T",false],
                                                    "argumentCount":2})"));

    // Without values the script is not called at all.
    run(engine.body("marker"));
    // The break is added to the untouched block as well, which makes three in all. The marker call
    // is still the last one recorded, so nothing reached the script in between.
    EXPECT_EQ(run(engine.newEntryText({})), QStringLiteral("---\n---\n\n"));
    EXPECT_EQ(lastCall(engine)[QStringLiteral("name")], JSONValue("body"));
}

TEST(ScriptEngine, TurnsEveryFailureOfACallIntoItsError)
{
    ScriptEngine engine(QString::fromUtf8(misbehaving));
    // Passes one argument, so "throwError" can put it into its message and show that the text
    // comes from this very call.
    auto callError = [&](const char *name) {
        return scriptErrorOf([&] { run(engine.call(QString::fromLatin1(name), {JSONValue("arg")})); });
    };
    EXPECT_EQ(callError("throwError"), QStringLiteral("Kaputt: arg"));
    EXPECT_EQ(callError("throwText"), QStringLiteral("nur Text"));
    // Turning this thrown object into text throws again. The second error must not escape or
    // replace the first, so a fixed "?" stands in.
    EXPECT_EQ(callError("throwNoText"), QStringLiteral("?"));
    EXPECT_EQ(callError("throwPlainObject"), QStringLiteral("[object Object]"));
    EXPECT_EQ(callError("returnNothing"), QStringLiteral("returnNothing: kein Ergebnis"));
    EXPECT_EQ(callError("returnUndefined"), QStringLiteral("returnUndefined: kein Ergebnis"));
    // An object without a prototype has no toString, so no text can be made of it, and that counts
    // as no result.
    EXPECT_EQ(callError("returnNoTextForm"), QStringLiteral("returnNoTextForm: kein Ergebnis"));

    // null is a result: JSON null for the data call, a reading error for a text.
    EXPECT_EQ(run(engine.call(QStringLiteral("returnNull"), {})), JSONValue());
    // The script did answer, but with text that is not JSON, so it is the reader that fails and
    // not the script.
    EXPECT_THROW(run(engine.call(QStringLiteral("returnBareText"), {})), JSONError);
    // The script has no case for "setField" and reaches its final throw, which shows that typed
    // operations report script errors like plain calls do.
    EXPECT_THROW(run(engine.setField("a", JSONValue(1), "x")), ScriptError);

    // After all that, the next call starts clean.
    EXPECT_EQ(run(engine.call(QStringLiteral("echo"), {JSONValue("wieder da")})), JSONValue("wieder da"));
}

TEST(ScriptEngine, ResultsOfTheWrongShapeFailWithTheReadersError)
{
    ScriptEngine engine(QString::fromUtf8(misbehaving));
    // A method outside the five names.
    EXPECT_THROW(Testing::awaitTask([&]() -> QCoro::Task<> {
                     const JSONValue result = co_await engine.call(QStringLiteral("wrongMethod"), {});
                     FieldWrite::fromJSON(result);
                 }()),
                 JSONError);
    // An entry without "data".
    EXPECT_THROW(run(engine.dataFile("x", DataFile::Format::Json)), JSONError);
}

TEST(ScriptEngine, AValueJSONCannotCarryEndsTheCallBeforeTheScript)
{
    ScriptEngine engine(QString::fromUtf8(misbehaving));
    // The script counts its calls, this one included, so the first answer is 1.
    const JSONValue before = run(engine.call(QStringLiteral("calls"), {}));
    // Had the value reached the script, its unknown name "setField" would have thrown a
    // ScriptError. The JSONError shows that the call ended while the arguments were being written.
    EXPECT_THROW(run(engine.setField("a", JSONValue(std::nan("")), "x")), JSONError);
    EXPECT_THROW(run(engine.call(QStringLiteral("echo"), {JSONValue(INFINITY)})), JSONError);
    // Exactly one more than before, for this call itself: neither of the two failed calls was
    // counted.
    EXPECT_EQ(*run(engine.call(QStringLiteral("calls"), {})).numberValue(), *before.numberValue() + 1);
}

TEST(ScriptEngine, PassesTextAsUTF16UnitsIntoTheScriptAndBack)
{
    ScriptEngine engine(QString::fromUtf8(misbehaving));
    // Covers what is easily lost on the way: a NUL, characters outside ASCII, a surrogate pair,
    // and the quote, backslash and line break that JSON must escape.
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b – Ä 😀 \"\\\n");
    EXPECT_EQ(run(engine.call(QStringLiteral("echo"), {text})), JSONValue(text));
    // Both sides count UTF-16 units, so the emoji counts as two and the length is 14 in C++ as in
    // the script.
    EXPECT_EQ(run(engine.call(QStringLiteral("length"), {text})), JSONValue(double(text.size())));

    // A NUL in the script's own text does not cut it short.
    const QString script =
        QStringLiteral("var s = \"x") + QChar(0) +
        QStringLiteral("y\"; globalThis.RV = { call: function () { return JSON.stringify(s.length); } };");
    ScriptEngine nul(script);
    // The three units are "x", the NUL and "y". A script cut off at the NUL would end inside the
    // string literal and fail to load.
    EXPECT_EQ(run(nul.call(QStringLiteral("any"), {})), JSONValue(3));
}

TEST(ScriptEngine, StartFailsWithTheErrorOfTheFirstFailingStepReportedByReadyAndEveryCall)
{
    // The start first evaluates the script and then looks for a callable RV.call. A script that
    // fails to parse or throws stops at the first step; a missing RV, a missing or non-callable
    // "call" and a getter that throws all end in the same message at the second.
    const std::vector<std::pair<const char *, QString>> cases{
        {"globalThis.RV = {", QStringLiteral("ravelsund.js lädt nicht: SyntaxError")},
        {"throw new TypeError('kaputt beim Laden');",
         QStringLiteral("ravelsund.js lädt nicht: TypeError: kaputt beim Laden")},
        {"var x = 1;", QStringLiteral("RV.call fehlt")},
        {"globalThis.RV = {};", QStringLiteral("RV.call fehlt")},
        {"globalThis.RV = { call: undefined };", QStringLiteral("RV.call fehlt")},
        {"globalThis.RV = { call: 42 };", QStringLiteral("RV.call fehlt")},
        {"Object.defineProperty(globalThis, 'RV', { get: function () { throw new Error('x'); } });",
         QStringLiteral("RV.call fehlt")},
    };
    for (const auto &[script, expected] : cases) {
        ScriptEngine engine{QString::fromUtf8(script)}; // the constructor never throws
        const QString fromReady = scriptErrorOf([&] { run(engine.ready()); });
        // Compares the beginning only, because the wording after "SyntaxError" is up to the
        // JavaScript engine.
        EXPECT_TRUE(fromReady.startsWith(expected)) << script << " gave " << fromReady.toStdString();
        // The start error is kept and handed out again in full, whether the caller awaits a call,
        // blocks on one or waits for the start.
        EXPECT_EQ(scriptErrorOf([&] { run(engine.body("x")); }), fromReady) << script;
        EXPECT_EQ(scriptErrorOf([&] { engine.callBlocking(QStringLiteral("data"), {}); }), fromReady) << script;
        EXPECT_EQ(scriptErrorOf([&] { engine.waitUntilReady(); }), fromReady) << script;
    }
}

TEST(ScriptEngine, StartsOnItsOwnThreadWhileTheCallersEventLoopRuns)
{
    // The script takes 200 ms to evaluate; the constructor does not wait for it.
    ScriptEngine engine(QStringLiteral(R"JS(
      var end = Date.now() + 200; while (Date.now() < end) {}
      globalThis.RV = { call: function () { return "1"; } };)JS"));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Fires every 10 ms, but only while this thread's event loop runs. If the constructor or
    // ready() blocked the thread for the 200 ms, no tick would be counted.
    timer.start(10);
    run(engine.ready());
    // More than zero is enough, as the number of ticks depends on how busy the machine is.
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(run(engine.call(QStringLiteral("any"), {})), JSONValue(1));
}

TEST(ScriptEngine, AScriptThatRunsPastTheTimeLimitIsStoppedAndTheNextCallStartsClean)
{
    using namespace std::chrono_literals;
    ScriptEngine engine(QStringLiteral(R"JS(
      var calls = 0;
      globalThis.RV = { call: function (name, json) {
        calls++;
        if (name === "forever") { for (;;) {} }
        if (name === "calls") return String(calls);
        return json;
      } };)JS"),
                        QStringLiteral("test.js"), 300ms);
    // The limit of 300 ms is shown in seconds with a decimal comma, next to the name of the call
    // that was stopped.
    const QString limit = QStringLiteral("ravelsund.js: „forever“ lief länger als 0,3 Sekunden und wurde abgebrochen");
    EXPECT_EQ(scriptErrorOf([&] { run(engine.call(QStringLiteral("forever"), {})); }), limit);
    // This script returns its argument text as it came, so the answer is the whole argument list
    // and not just its first element.
    EXPECT_EQ(run(engine.call(QStringLiteral("echo"), {JSONValue("danach")})), JSONValue(JSONValue::Array{"danach"}));
    // The blocking way in is stopped by the same limit and recovers in the same way.
    EXPECT_EQ(scriptErrorOf([&] { engine.callBlocking(QStringLiteral("forever"), {}); }), limit);
    EXPECT_EQ(engine.callBlocking(QStringLiteral("echo"), {}), JSONValue(JSONValue::Array{}));
    // Clean means a fresh context: what the stopped script left is gone.
    EXPECT_EQ(engine.callBlocking(QStringLiteral("calls"), {}), JSONValue(2));

    // A script that never finishes loading is stopped the same way.
    ScriptEngine endless(QStringLiteral("for (;;) {}"), QStringLiteral("test.js"), 300ms);
    // Loading has no call name, so the error names the step „Laden“ instead of the "body" call
    // that was waiting for it.
    EXPECT_EQ(scriptErrorOf([&] { run(endless.body("x")); }),
              QStringLiteral("ravelsund.js: „Laden“ lief länger als 0,3 Sekunden und wurde abgebrochen"));
}

TEST(ScriptEngine, ScriptErrorsCarryTheLineTheScriptThrewOn)
{
    ScriptEngine engine(QString::fromUtf8(misbehaving));
    // Works out the expected line from the script's text: the line breaks before the first quoted
    // "throwError", plus one. It holds as long as the throw stands on the same line as its case
    // label. The break right after the opening of the raw string counts too, since the engine sees
    // it as well.
    const int line = int(QString::fromUtf8(misbehaving).left(QString::fromUtf8(misbehaving).indexOf("\"throwError\"")).count(u'\n')) + 1;
    try {
        run(engine.call(QStringLiteral("throwError"), {JSONValue("x")}));
        // Without this a call that throws nothing would pass, because the checks are in the
        // handler.
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Kaputt: x")); // the text stays as the script wrote it
        EXPECT_EQ(error.line(), line);
    }
    ScriptEngine broken(QStringLiteral("\n\nthrow new Error('beim Laden');"));
    try {
        run(broken.ready());
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &error) {
        // Two line breaks come before the throw. Errors while loading carry their line just like
        // errors in a call.
        EXPECT_EQ(error.line(), 3);
    }
}

TEST(ScriptEngine, DestroyingTheEngineCancelsCallsQueuedAndInFlightAndWaitsForNone)
{
    using namespace std::chrono_literals;
    // The start takes 300 ms, so every call below is queued before the first
    // one runs. Only a stop ends "forever": the limit is far beyond the test's
    // time.
    auto engine = std::make_unique<ScriptEngine>(QString::fromUtf8(R"JS(
      var end = Date.now() + 300; while (Date.now() < end) {}
      globalThis.RV = { call: function (name, json) {
        if (name === "forever") { for (;;) {} }
        if (name === "setField") return JSON.stringify({ text: JSON.parse(json)[0] + "x", method: "append" });
        return JSON.stringify("ok");
      } };)JS"),
                                                 QStringLiteral("test.js"), 10min);

    // A multi-step operation whose first step ends before the engine goes
    // (the call queued behind that step tells when; its later steps queue up
    // behind the call in flight), then a call in flight, calls queued behind
    // it, and a blocking caller.
    QCoro::Task<QString> multiStep = engine->newEntryText({{"a", 1}, {"b", 2}, {"c", 3}});
    QCoro::Task<JSONValue> afterFirstStep = engine->call(QStringLiteral("any"), {});
    QCoro::Task<JSONValue> inFlight = engine->call(QStringLiteral("forever"), {});
    QCoro::Task<QString> queued = engine->body("x");
    std::promise<void> blockingStarted;
    QString blockingError;
    // The pointer is copied out on this thread, so the new thread does not read the unique_ptr
    // while the timer resets it.
    std::thread blocking([&, raw = engine.get()] {
        // Has to come before the blocking call, which does not return until the engine goes; set
        // afterwards, it would leave the wait below hanging.
        blockingStarted.set_value();
        blockingError = scriptErrorOf([&] { raw->callBlocking(QStringLiteral("data"), {}); });
    });
    blockingStarted.get_future().wait();
    // Calls run in the order they were queued, so this answer means that the first setField is
    // done and "forever" is next. The engine is thus destroyed in the middle of the multi-step
    // operation and not before it.
    EXPECT_EQ(run(std::move(afterFirstStep)), JSONValue("ok"));
    // The timer fires inside the event loop that waits for the call in flight below, so the engine
    // is destroyed on this thread while its script is still looping.
    QTimer::singleShot(100ms, [&] { engine.reset(); });

    EXPECT_THROW(run(std::move(inFlight)), CancellationError);
    // Shows that the cancellation came from the reset and not from some earlier failure.
    EXPECT_EQ(engine, nullptr);
    EXPECT_THROW(run(std::move(queued)), CancellationError);
    // The second field write was waiting behind "forever"; its cancellation ends the whole
    // operation, and no half-built text is returned.
    EXPECT_THROW(run(std::move(multiStep)), CancellationError);
    // The join comes before blockingError is read, since the other thread writes it.
    blocking.join();
    // The prefix shows that the blocking caller got an exception other than ScriptError, as a
    // cancelled call is not a fault of the script.
    EXPECT_EQ(blockingError, QStringLiteral("other: Abgebrochen."));
}

TEST(ScriptEngine, AMissingOrUnreadableScriptIsAnErrorNotTheEndOfTheProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = QStringLiteral("ravelsund.js fehlt im Bundle");
    EXPECT_EQ(scriptErrorOf([] { ScriptEngine::readScript(QString()); }), missing); // no bundle anywhere
    EXPECT_EQ(scriptErrorOf([&] { ScriptEngine::readScript(folder.path() + "/nirgends.bundle"); }), missing);
    EXPECT_EQ(scriptErrorOf([&] { ScriptEngine::readScript(folder.path()); }), missing); // bundle without script

    QFile broken(folder.filePath("ravelsund.js"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The byte C3 opens a two-byte sequence and 28 cannot continue it. The file is turned down as
    // a whole, with the same message as a missing one, instead of loading with replacement
    // characters.
    broken.write("var a = \"\xC3\x28\";"); // not UTF-8
    // Closing writes the buffered bytes out; without it readScript could find an empty file.
    broken.close();
    EXPECT_EQ(scriptErrorOf([&] { ScriptEngine::readScript(folder.path()); }), missing);

    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Same file and folder, now with the valid pair C3 A4 for "ä", so the content alone makes the
    // difference.
    broken.write("var \xC3\xA4 = 1;");
    broken.close();
    const auto [text, path] = ScriptEngine::readScript(folder.path());
    EXPECT_EQ(text, QStringLiteral("var ä = 1;"));
    // The path comes back together with the text and names the file inside the given folder.
    EXPECT_EQ(path, folder.filePath("ravelsund.js"));
}

TEST(ScriptEngine, CallsFromSeveralThreadsRunOneAtATimeAndEachGetsItsOwnResult)
{
    // The script keeps state between its two statements; interleaved calls
    // would mix it up.
    ScriptEngine engine(QStringLiteral(R"JS(
      var current = null;
      globalThis.RV = { call: function (name, json) {
        current = JSON.parse(json)[0];
        for (var i = 0; i < 2000; i++) {}
        return JSON.stringify(current);
      } };)JS"));
    std::vector<std::thread> threads;
    // Atomic because all four threads may add to it at the same time.
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Each of the 200 calls sends its own text, such as "2-17", so an answer that went
                // to the wrong caller is noticed.
                const QString text = QStringLiteral("%1-%2").arg(t).arg(i);
                if (engine.callBlocking(QStringLiteral("echo"), {text}) != JSONValue(text))
                    ++wrong;
            }
        });
    }
    // All threads must be done before the count is read and before the engine they use goes out of
    // scope.
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(ScriptEngine, AwaitingACallKeepsTheCallersEventLoopRunning)
{
    // Here it is the call that keeps the script busy, for 150 ms, and not the start.
    ScriptEngine engine(QStringLiteral(R"JS(
      globalThis.RV = { call: function () { var end = Date.now() + 150; while (Date.now() < end) {} return "1"; } };)JS"));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_EQ(run(engine.call(QStringLiteral("slow"), {})), JSONValue(1));
    EXPECT_GT(ticks, 0); // the timer fired while the call ran
}

TEST(ScriptEngine, LoadsTheBundledScript)
{
    // Without arguments the engine takes the script shipped with the application, so this test
    // needs the real ravelsund.js to be found at run time.
    ScriptEngine engine;
    // The body starts after the line break that ends the closing "---", so neither the front
    // matter nor that break is part of it.
    EXPECT_EQ(run(engine.body(QStringLiteral("---\na: 1\n---\nText"))), QStringLiteral("Text"));
}
