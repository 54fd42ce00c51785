#include "Sync/DataMergeRuns.h"
#include "Merge/MergeEquality.h"
#include "Merge/MergeScript.h"
#include "Sync/SiteSync.h"

#include <QHash>
#include <QSet>

namespace Ravelsund {

namespace {

DataMerge::Pairs pairsOf(const DataFile &file)
{
    DataMerge::Pairs pairs;
    pairs.reserve(file.entries.size());
    for (const DataFile::Entry &entry : file.entries)
        pairs.emplace_back(entry.id, entry.data);
    return pairs;
}

} // namespace

std::optional<SiteSync::EntryOutcome> SiteSync::mergeDataFile(const QString &path, DataFile::Format format,
                                                              const QString &base, const QString &server,
                                                              const QString &local, const Resolve &resolve)
{
    MergeScript script(*m_engine);
    DataFile b, s, l;
    try {
        b = script.dataFile(base, format);
        s = script.dataFile(server, format);
        l = script.dataFile(local, format);
    } catch (const std::exception &) {
        return std::nullopt; // a side the script cannot read: this merge does not apply
    }
    if (b.shape != s.shape || s.shape != l.shape)
        return std::nullopt;

    DataMerge first;
    first.mergeKeyed(pairsOf(b), pairsOf(s), pairsOf(l), {});
    const std::map<QString, MergeChoice> answers = DataMergeRuns::askAbout(path, first.conflicts(), resolve);

    DataMerge second(DataMergeRuns::lookup(answers));
    const DataMerge::Pairs merged = second.mergeKeyed(pairsOf(b), pairsOf(s), pairsOf(l), {});
    EntryOutcome outcome = DataMergeRuns::outcomeOf(path, server, second);
    if (!outcome.conflicts.empty())
        return outcome;

    QHash<QString, const JSONValue *> serverValues;
    for (const DataFile::Entry &entry : s.entries) {
        if (!serverValues.contains(entry.id))
            serverValues.insert(entry.id, &entry.data);
    }
    QSet<QString> mergedIds;
    for (const auto &pair : merged)
        mergedIds.insert(pair.first);

    QString text = server;
    QSet<QString> removed;
    for (const DataFile::Entry &entry : s.entries) {
        if (!mergedIds.contains(entry.id) && !removed.contains(entry.id)) {
            removed.insert(entry.id);
            text = script.removeDataEntry(entry.id, text, format);
        }
    }
    for (const auto &[id, value] : merged) {
        const JSONValue *serverValue = serverValues.value(id, nullptr);
        if (!serverValue || !MergeEquality::same(*serverValue, value))
            text = script.setDataEntry(id, value, text, format);
    }
    outcome.text = text;
    return outcome;
}

} // namespace Ravelsund
