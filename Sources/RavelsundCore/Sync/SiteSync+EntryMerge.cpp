#include "Foundation/TextOrder.h"
#include "Merge/MergeEquality.h"
#include "Merge/MergeScript.h"
#include "Sync/SiteSync.h"

#include <QCoreApplication>
#include <algorithm>

namespace Ravelsund {

namespace {

using MergeEquality::same;

// The front matter of an entry as a table; anything but an object is empty.
JSONValue::Object fieldsOf(JSONValue &data)
{
    if (JSONValue::Object *object = data.objectValue())
        return std::move(*object);
    return {};
}

std::optional<JSONValue> member(const JSONValue::Object &object, const QString &key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : std::optional<JSONValue>(found->second);
}

enum class Decision { nothing, takeLocal, conflict };

Decision decide(const std::optional<JSONValue> &b, const std::optional<JSONValue> &s, const std::optional<JSONValue> &l)
{
    if (!s && !l)
        return Decision::nothing;
    if (!s)
        return !b ? Decision::takeLocal : same(b, l) ? Decision::nothing : Decision::conflict;
    if (!l)
        return !b ? Decision::nothing : same(b, s) ? Decision::takeLocal : Decision::conflict;
    if (same(s, l))
        return Decision::nothing;
    if (!b)
        return Decision::conflict;
    if (same(b, l))
        return Decision::nothing;
    if (same(b, s))
        return Decision::takeLocal;
    return Decision::conflict;
}

} // namespace

// The three versions are read in one script call, and the writes go in as
// few as possible: the field writes are collected and sent with the body's
// write in one call (the script applies them one after another, as single
// calls would), so a 100 KB entry crosses to the script twice, not once per
// field. Before the body's conflict is asked about, the field writes are made,
// so a failing write ends the merge before anyone is asked.
SiteSync::EntryOutcome SiteSync::mergeEntry(const QString &path, const QString &base, const QString &server,
                                            const QString &local, const Resolve &resolve)
{
    MergeScript script(*m_engine);
    std::vector<MergeScript::EntryReading> versions = script.readEntries({base, server, local});
    const JSONValue::Object b = fieldsOf(versions[0].data);
    const JSONValue::Object s = fieldsOf(versions[1].data);
    const JSONValue::Object l = fieldsOf(versions[2].data);

    QStringList names;
    for (const JSONValue::Object *table : {&b, &s, &l}) {
        for (const auto &field : *table)
            names << field.first;
    }
    std::sort(names.begin(), names.end(), TextOrder::codePointLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());

    EntryOutcome outcome;
    outcome.text = server;
    std::vector<MergeScript::FieldChange> writes;
    // Writes what is pending, the body too unless none.
    const auto write = [&](const std::optional<QString> &body) {
        if (writes.empty() && !body)
            return;
        outcome.text = script.writeEntry(outcome.text, writes, body);
        writes.clear();
    };

    for (const QString &name : names) {
        const std::optional<JSONValue> bv = member(b, name), sv = member(s, name), lv = member(l, name);
        switch (decide(bv, sv, lv)) {
        case Decision::nothing:
            break;
        case Decision::takeLocal:
            writes.push_back({name, lv});
            outcome.autoMerged << path + QStringLiteral(": ") + name;
            break;
        case Decision::conflict: {
            MergeConflict conflict{path, name, bv, sv, lv};
            const std::optional<MergeChoice> choice = resolve ? resolve(conflict) : std::nullopt;
            if (choice == MergeChoice::local)
                writes.push_back({name, lv});
            (choice ? outcome.resolved : outcome.conflicts).push_back(std::move(conflict));
            break;
        }
        }
    }

    const QString &baseBody = versions[0].body;
    const QString &serverBody = versions[1].body;
    const QString &localBody = versions[2].body;
    const QString bodyPlace = path + QCoreApplication::translate("SiteSync", ": Text");
    if (MergeEquality::sameText(localBody, baseBody) || MergeEquality::sameText(localBody, serverBody)) {
        write(std::nullopt);
        return outcome;
    }
    if (MergeEquality::sameText(serverBody, baseBody)) {
        write(localBody);
        outcome.autoMerged << bodyPlace;
        return outcome;
    }
    std::optional<QString> merged;
    try {
        merged = mergeLines(baseBody, serverBody, localBody);
    } catch (...) {
        write(std::nullopt); // a failing field write is the first error, as it came first
        throw;
    }
    if (merged) {
        write(*merged);
        outcome.autoMerged << bodyPlace;
        return outcome;
    }
    write(std::nullopt);
    MergeConflict conflict{path, std::nullopt, JSONValue(baseBody), JSONValue(serverBody), JSONValue(localBody)};
    const std::optional<MergeChoice> choice = resolve ? resolve(conflict) : std::nullopt;
    if (choice == MergeChoice::local)
        write(localBody);
    (choice ? outcome.resolved : outcome.conflicts).push_back(std::move(conflict));
    return outcome;
}

} // namespace Ravelsund
