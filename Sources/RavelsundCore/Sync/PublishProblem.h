#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace Ravelsund {

// One problem in a file about to go live: the file, the entry of a shared
// data file it concerns, the German message and the menu item (index path).
struct PublishProblem
{
    QString file;
    std::optional<QString> entry;
    QString message;
    std::optional<QList<int>> node;

    // "<file>[#<entry>]: <message>"
    QString description() const;

    friend bool operator==(const PublishProblem &, const PublishProblem &) = default;
};

} // namespace Ravelsund
