#pragma once

#include "EntryDocuments/RelativeFiles.h"
#include "EntryDocuments/ValidationReport.h"
#include "EntryDocuments/ValidationResult.h"
#include "ProjectModel/JSONValue.h"
#include "EntryDocuments/ReferenceCheck.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Ravelsund {

class SiteRoutes;

// Turns the findings about one edited entry (schema errors, site links,
// references, relative files, images without a description) into the
// messages the editor shows. Pure: the caller has run the schema validation
// and the reference check and hands in how to look at the site's files.
namespace EntryValidation {

// A message with its place inside its field in front: "/tags/2" gives
// "Nr. 3: message", "/authors/0/name" gives "Nr. 1 › name: message"; the
// field itself is left out, and a top-level place gives the message alone.
QString located(const QString &path, const QString &message, const QStringList &extra = {});
// The shown text of a schema error; a missing property below the top level
// is named after its place.
QString located(const ValidationIssue &issue);

struct Input
{
    ValidationResult result;
    JSONValue::Object draft;
    QString body;
    // The selected entry's identifier; none skips the relative-file check.
    std::optional<QString> entryPath;
    bool isDataEntry = false;
    bool isDocumentEntry = false;
    // Without a route map the site links are not checked.
    const SiteRoutes *routes = nullptr;
    std::vector<ReferenceCheck::Finding> references;
    RelativeFiles::Exists exists;
    RelativeFiles::Siblings siblings;
};

ValidationReport report(const Input &input);

} // namespace EntryValidation

} // namespace Ravelsund
