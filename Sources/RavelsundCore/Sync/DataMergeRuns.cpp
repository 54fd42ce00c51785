#include "Sync/DataMergeRuns.h"

namespace Ravelsund::DataMergeRuns {

namespace {

MergeConflict conflictIn(const QString &path, const DataMerge::Conflict &c)
{
    return MergeConflict{path, c.location, c.base, c.server, c.local};
}

} // namespace

std::map<QString, MergeChoice> askAbout(const QString &path, const std::vector<DataMerge::Conflict> &conflicts,
                                        const SiteSync::Resolve &resolve)
{
    std::map<QString, MergeChoice> answers;
    for (const DataMerge::Conflict &conflict : conflicts) {
        if (const std::optional<MergeChoice> choice = resolve ? resolve(conflictIn(path, conflict)) : std::nullopt)
            answers[conflict.location] = *choice;
    }
    return answers;
}

DataMerge::Choose lookup(const std::map<QString, MergeChoice> &answers)
{
    return [answers](const QString &location) -> std::optional<MergeChoice> {
        const auto found = answers.find(location);
        return found == answers.end() ? std::nullopt : std::optional<MergeChoice>(found->second);
    };
}

SiteSync::EntryOutcome outcomeOf(const QString &path, const QString &serverText, const DataMerge &merge)
{
    SiteSync::EntryOutcome outcome;
    outcome.text = serverText;
    for (const QString &place : merge.autoMerged())
        outcome.autoMerged << path + QStringLiteral(": ") + place;
    for (const DataMerge::Conflict &c : merge.resolved())
        outcome.resolved.push_back(conflictIn(path, c));
    for (const DataMerge::Conflict &c : merge.conflicts())
        outcome.conflicts.push_back(conflictIn(path, c));
    return outcome;
}

} // namespace Ravelsund::DataMergeRuns
