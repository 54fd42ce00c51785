#pragma once

#include <QPointer>
#include <QString>

#include <optional>

namespace Ravelsund {

class SiteModel;

// What a field row learns from the editors around it: the window's model
// (none for rows that edit values outside an entry), how deep it is nested,
// the collection references inside an enclosing list or dictionary point to,
// and the name of that list.
struct FieldEnvironment
{
    QPointer<SiteModel> model;
    int depth = 0;
    std::optional<QString> referenceTarget;
    std::optional<QString> listFieldName;

    FieldEnvironment nested() const
    {
        FieldEnvironment inner = *this;
        ++inner.depth;
        return inner;
    }
};

} // namespace Ravelsund
