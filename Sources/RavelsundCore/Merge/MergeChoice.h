#pragma once

#include <QHashFunctions>
#include <QString>
#include <map>

namespace Ravelsund {

// The decision for one contested place: keep the server's version or the
// local one.
enum class MergeChoice { server, local };

// Answers to a batch of conflicts, keyed by MergeConflict::id().
using MergeAnswers = std::map<QString, MergeChoice>;

inline QString toString(MergeChoice choice)
{
    return choice == MergeChoice::server ? QStringLiteral("server") : QStringLiteral("local");
}

inline size_t qHash(MergeChoice choice, size_t seed = 0)
{
    return ::qHash(int(choice), seed);
}

} // namespace Ravelsund
