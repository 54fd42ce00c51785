#include "Sync/DataMergeRuns.h"
#include "Merge/MergeEquality.h"
#include "Merge/MergeScript.h"
#include "Sync/SiteSync.h"

namespace Ravelsund {

std::optional<SiteSync::EntryOutcome> SiteSync::mergeDocument(const QString &path, DataFile::Format format,
                                                              const QString &base, const QString &server,
                                                              const QString &local, const Resolve &resolve)
{
    MergeScript script(*m_engine);
    JSONValue b, s, l;
    try {
        b = JSONValue(script.readDocument(base, format));
        s = JSONValue(script.readDocument(server, format));
        l = JSONValue(script.readDocument(local, format));
    } catch (const std::exception &) {
        return std::nullopt; // a side the script cannot read: this merge does not apply
    }

    DataMerge first;
    first.merge(b, s, l, {});
    const std::map<QString, MergeChoice> answers = DataMergeRuns::askAbout(path, first.conflicts(), resolve);

    DataMerge second(DataMergeRuns::lookup(answers));
    const std::optional<JSONValue> merged = second.merge(b, s, l, {});
    EntryOutcome outcome = DataMergeRuns::outcomeOf(path, server, second);
    if (!outcome.conflicts.empty() || !merged || !merged->isObject() || MergeEquality::same(*merged, s))
        return outcome;
    outcome.text = script.setDocument(*merged->objectValue(), server, format);
    return outcome;
}

} // namespace Ravelsund
