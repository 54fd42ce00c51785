#pragma once

#include "EntryDocuments/ValidationIssue.h"

#include <vector>

namespace Ravelsund {

// The outcome of validating entry data against a collection's schema.
struct ValidationResult
{
    bool valid = true;
    std::vector<ValidationIssue> errors; // in the script's order

    static ValidationResult fromJSON(const JSONValue &json);

    friend bool operator==(const ValidationResult &, const ValidationResult &) = default;
};

} // namespace Ravelsund
