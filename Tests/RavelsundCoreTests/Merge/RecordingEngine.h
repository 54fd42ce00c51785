#pragma once

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/ResourceBundle.h"

#include <QStringList>
#include <memory>

namespace Ravelsund::Testing {

// The real ravelsund.js in the real engine, with a thin layer in front of
// RV.call that records every call (name and arguments) and can make the n-th
// call of one name fail, so tests can check which calls a merge makes.
class RecordingEngine
{
public:
    RecordingEngine()
    {
        const auto [script, path] =
            ScriptEngine::readScript(ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundCore.bundle")));
        m_engine = std::make_unique<ScriptEngine>(script + QString::fromUtf8(recorder), path);
    }

    ScriptEngine &engine() { return *m_engine; }

    // The calls since the last reset, as "name" strings.
    QStringList names()
    {
        QStringList list;
        const JSONValue all = calls();
        for (const JSONValue &call : *all.arrayValue())
            list << *call.find("name")->stringValue();
        return list;
    }
    // The calls since the last reset with their arguments.
    JSONValue calls() { return m_engine->callBlocking(QStringLiteral("__calls"), {}); }
    void reset() { m_engine->callBlocking(QStringLiteral("__reset"), {}); }
    // The `count`-th call of `name` from now on throws.
    void failOn(const QString &name, int count) { m_engine->callBlocking(QStringLiteral("__failOn"), {name, count}); }

private:
    static constexpr const char *recorder = R"JS(
;(function () {
  const inner = globalThis.RV.call;
  let log = [];
  let fail = null;
  globalThis.RV = { call: function (name, json) {
    if (name === "__calls") return JSON.stringify(log);
    if (name === "__reset") { log = []; fail = null; return "null"; }
    if (name === "__failOn") { const a = JSON.parse(json); fail = { name: a[0], left: a[1] }; return "null"; }
    log.push({ name: name, args: JSON.parse(json) });
    if (fail && fail.name === name && --fail.left === 0) throw new Error("Absichtlich gescheitert: " + name);
    return inner(name, json);
  } };
})();
)JS";
    std::unique_ptr<ScriptEngine> m_engine;
};

} // namespace Ravelsund::Testing
