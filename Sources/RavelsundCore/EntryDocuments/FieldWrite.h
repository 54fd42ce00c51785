#pragma once

#include "EntryDocuments/WriteMethod.h"

#include <QString>

namespace Ravelsund {

class JSONValue;

// The result of one field write: the entry's whole new text and how it was made.
struct FieldWrite
{
    QString text;
    WriteMethod method = WriteMethod::Unchanged;

    // Reads {"text": …, "method": …}; throws JSONError for another shape.
    static FieldWrite fromJSON(const JSONValue &json);

    friend bool operator==(const FieldWrite &, const FieldWrite &) = default;
};

} // namespace Ravelsund
