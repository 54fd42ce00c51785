#pragma once

#include "ProjectModel/JSONValue.h"
#include "Merge/MergeChoice.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund {

// The three-way merge of structured data, value by value: the server's
// version stands wherever nothing else applies, local changes are carried over
// where the server left the place alone, and every place both sides changed
// differently is put to `choose`. Objects merge key by key, lists of objects by
// an identity key or by position, lists of scalars as sets. A DataMerge runs
// one top-level merge and records what it did in its three lists.
class DataMerge
{
public:
    struct Conflict
    {
        QString location;
        std::optional<JSONValue> base;
        std::optional<JSONValue> server;
        std::optional<JSONValue> local;

        friend bool operator==(const Conflict &, const Conflict &) = default;
    };

    // Answers for a location; none leaves the place open (the server's value stays).
    using Choose = std::function<std::optional<MergeChoice>(const QString &location)>;
    using Pairs = std::vector<std::pair<QString, JSONValue>>;

    // Without `choose` every contested place stays open.
    explicit DataMerge(Choose choose = {});

    // Open conflicts (the result holds the server's value there).
    const std::vector<Conflict> &conflicts() const { return m_conflicts; }
    // Conflicts that `choose` decided.
    const std::vector<Conflict> &resolved() const { return m_resolved; }
    // Locations where a local change was carried over; " (neu)" / " (entfernt)"
    // mark list elements added or dropped.
    const QStringList &autoMerged() const { return m_autoMerged; }

    // None: the value is absent from the result.
    std::optional<JSONValue> merge(const std::optional<JSONValue> &base, const std::optional<JSONValue> &server,
                                   const std::optional<JSONValue> &local, const QStringList &path);
    JSONValue::Array mergeList(const JSONValue::Array &base, const JSONValue::Array &server,
                               const JSONValue::Array &local, const QStringList &path);
    Pairs mergeKeyed(const Pairs &base, const Pairs &server, const Pairs &local, const QStringList &path);

    // "id", "slug", "href", "name", "label", "title"
    static const QStringList &identityKeys();
    // The first identity key whose values are non-empty strings, unique within
    // each list; none when the lists hold no element or any non-object.
    static std::optional<QString> identityKey(const std::vector<const JSONValue::Array *> &lists);
    // The path's elements joined by " › ".
    static QString location(const QStringList &path);

private:
    // Records a contested place and answers which side wins (true: local).
    bool decide(const QString &location, const std::optional<JSONValue> &base, const std::optional<JSONValue> &server,
                const std::optional<JSONValue> &local);

    Choose m_choose;
    std::vector<Conflict> m_conflicts;
    std::vector<Conflict> m_resolved;
    QStringList m_autoMerged;
};

} // namespace Ravelsund
