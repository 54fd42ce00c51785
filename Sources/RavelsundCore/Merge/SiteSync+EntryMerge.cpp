/*
 * Merges one entry three ways: front matter field by field, then the body. The result starts as
 * the server's text, and local changes are written into it one after another, so a later write
 * builds on the earlier ones. Differences that cannot be settled go to the resolve callback;
 * without an answer the server's value stays and the conflict is returned as open.
 */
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
JSONValue::Object frontMatter(MergeScript &script, const QString &text)
{
    JSONValue data = script.data(text);
    if (JSONValue::Object *object = data.objectValue())
        return std::move(*object);
    return {};
}

// A key holding null gives a filled optional, a missing key an empty one; decide tells removal
// from null by this.
std::optional<JSONValue> member(const JSONValue::Object &object, const QString &key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : std::optional<JSONValue>(found->second);
}

enum class Decision { nothing, takeLocal, conflict };

// Judges one field by its base, server and local values; "nothing" leaves the server's state. Base
// 1, server 1, local 2 gives takeLocal; 1, 2, 1 gives nothing; 1, 2, 3 gives conflict.
Decision decide(const std::optional<JSONValue> &b, const std::optional<JSONValue> &s, const std::optional<JSONValue> &l)
{
    if (!s && !l)
        return Decision::nothing;
    // Gone on the server: a field new locally is added, an untouched one stays removed, and a
    // local edit conflicts with the removal.
    if (!s)
        return !b ? Decision::takeLocal : same(b, l) ? Decision::nothing : Decision::conflict;
    // Gone locally: here takeLocal carries an empty value, so the write removes the field.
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

SiteSync::EntryOutcome SiteSync::mergeEntry(const QString &path, const QString &base, const QString &server,
                                            const QString &local, const Resolve &resolve)
{
    MergeScript script(*m_engine);
    const JSONValue::Object b = frontMatter(script, base);
    const JSONValue::Object s = frontMatter(script, server);
    const JSONValue::Object l = frontMatter(script, local);

    // The union of all three tables, so that a field missing on one side is still judged. The sort
    // must come first, since std::unique drops only neighbouring duplicates.
    QStringList names;
    for (const JSONValue::Object *table : {&b, &s, &l}) {
        for (const auto &field : *table)
            names << field.first;
    }
    std::sort(names.begin(), names.end(), TextOrder::codePointLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());

    EntryOutcome outcome;
    outcome.text = server;
    for (const QString &name : names) {
        const std::optional<JSONValue> bv = member(b, name), sv = member(s, name), lv = member(l, name);
        switch (decide(bv, sv, lv)) {
        case Decision::nothing:
            break;
        case Decision::takeLocal:
            outcome.text = script.setField(outcome.text, name, lv);
            outcome.autoMerged << path + QStringLiteral(": ") + name;
            break;
        case Decision::conflict: {
            MergeConflict conflict{path, name, bv, sv, lv};
            const std::optional<MergeChoice> choice = resolve ? resolve(conflict) : std::nullopt;
            // The server's value is already in the text, so just the local choice needs a write.
            if (choice == MergeChoice::local)
                outcome.text = script.setField(outcome.text, name, lv);
            (choice ? outcome.resolved : outcome.conflicts).push_back(std::move(conflict));
            break;
        }
        }
    }

    const QString baseBody = script.body(base);
    const QString serverBody = script.body(server);
    const QString localBody = script.body(local);
    const QString bodyPlace = path + QCoreApplication::translate("SiteSync", ": Text");
    // Local text unchanged, or equal to the server's: the server's body is already in place.
    if (MergeEquality::sameText(localBody, baseBody) || MergeEquality::sameText(localBody, serverBody))
        return outcome;
    if (MergeEquality::sameText(serverBody, baseBody)) {
        outcome.text = script.setBody(outcome.text, localBody);
        outcome.autoMerged << bodyPlace;
        return outcome;
    }
    if (const std::optional<QString> merged = mergeLines(baseBody, serverBody, localBody)) {
        outcome.text = script.setBody(outcome.text, *merged);
        outcome.autoMerged << bodyPlace;
        return outcome;
    }
    // A body conflict has no field name and carries the three whole bodies.
    MergeConflict conflict{path, std::nullopt, JSONValue(baseBody), JSONValue(serverBody), JSONValue(localBody)};
    const std::optional<MergeChoice> choice = resolve ? resolve(conflict) : std::nullopt;
    if (choice == MergeChoice::local)
        outcome.text = script.setBody(outcome.text, localBody);
    (choice ? outcome.resolved : outcome.conflicts).push_back(std::move(conflict));
    return outcome;
}

} // namespace Ravelsund
