/*
 * Gathers the findings about one entry into a single ValidationReport. Findings tied to a value
 * are stored twice: as located text grouped by field, in issues or warnings, and as a flat message
 * with its full pointer. Findings tied to a body line are collected apart, sorted by line and
 * given a line prefix. Nothing is kept between calls.
 */
#include "EntryDocuments/EntryValidation.h"

#include "EntryDocuments/AltText.h"

#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <algorithm>

namespace Ravelsund::EntryValidation {

namespace {

// The context is part of the translation lookup, so a different one would leave these texts in
// their German source wording.
QString tr(const char *text)
{
    return QCoreApplication::translate("Ravelsund::SiteModel", text);
}

// A finding without a field is grouped under the empty key.
void append(std::map<QString, QStringList> &lists, const std::optional<QString> &field, const QString &text)
{
    lists[field.value_or(QString())] << text;
}

} // namespace

QString located(const QString &path, const QString &message, const QStringList &extra)
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    QStringList places;
    // Starts at 1 because component 0 is the field itself, under which the text is already
    // grouped.
    for (qsizetype i = 1; i < components.size(); ++i) {
        bool isNumber = false;
        // toLongLong also accepts a sign, so a key such as "-1" passes here and is kept as a name
        // only by the digit test.
        const qlonglong index = components[i].toLongLong(&isNumber);
        // Only plain decimal digits count as a list position.
        const bool digits = std::all_of(components[i].begin(), components[i].end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (isNumber && digits)
            places << QStringLiteral("Nr. ") + QString::number(index + 1);
        else
            places << components[i];
    }
    places << extra;
    if (places.isEmpty())
        return message;
    return places.join(QStringLiteral(" › ")) + QStringLiteral(": ") + message;
}

QString located(const ValidationIssue &issue)
{
    QStringList extra;
    // At the top level the path has no slash and the missing property is itself the field, so it
    // is not named again.
    if (issue.keyword == u"required" && issue.params && issue.path.contains(u'/')) {
        if (const JSONValue *missing = issue.params->find(QStringLiteral("missingProperty")))
            if (const std::optional<QString> name = missing->stringValue())
                extra << *name;
    }
    return located(issue.path, issue.plainMessage(), extra);
}

ValidationReport report(const Input &input)
{
    ValidationReport out;
    const JSONValue draft(input.draft);

    // Schema errors.
    for (const ValidationIssue &issue : input.result.errors) {
        append(out.issues, issue.field(), located(issue));
        QString pointer = issue.path;
        // The flat message points at the missing property, not at the object lacking it:
        // "/authors/0" without "name" becomes "/authors/0/name".
        if (issue.keyword == u"required" && issue.params) {
            if (const JSONValue *missing = issue.params->find(QStringLiteral("missingProperty")))
                if (const std::optional<QString> name = missing->stringValue())
                    pointer = issue.path + u'/' + *name;
        }
        out.messages.push_back({pointer, issue.plainMessage(), false});
    }

    // Site links among the values.
    if (input.routes) {
        for (const LinkFinding &finding : input.routes->findings(draft, QString())) {
            append(out.warnings, finding.field(), located(finding.path, finding.message()));
            out.messages.push_back({finding.path, finding.message(), true});
        }
    }

    // References to entries that do not exist.
    for (const ReferenceCheck::Finding &finding : input.references) {
        append(out.warnings, finding.field(), located(finding.path, finding.message()));
        out.messages.push_back({finding.path, finding.message(), true});
    }

    // Links of the body, then relative files (values and body).
    std::vector<LinkFinding> lines;
    // Document entries skip the body link and image checks but still go through the relative-file
    // check below, which excludes data entries only.
    const bool hasBody = !input.isDataEntry && !input.isDocumentEntry;
    if (hasBody && input.routes)
        lines = input.routes->findingsInMarkdown(input.body);
    if (!input.isDataEntry && input.entryPath && input.exists && input.siblings) {
        for (LinkFinding &finding :
             RelativeFiles::findings(draft, input.body, *input.entryPath, input.exists, input.siblings)) {
            // A finding with a line number lies in the body and waits for the sort; the others
            // belong to a value and count as errors.
            if (finding.line) {
                lines.push_back(std::move(finding));
                continue;
            }
            append(out.issues, finding.field(), located(finding.path, finding.message()));
            out.messages.push_back({finding.path, finding.message(), false});
        }
    }
    // Merges the two sources by line; being stable, it keeps site links ahead of relative files on
    // the same line.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LinkFinding &a, const LinkFinding &b) { return a.line.value_or(0) < b.line.value_or(0); });
    for (const LinkFinding &finding : lines)
        out.bodyMessages.push_back(
            {tr("Zeile %1: %2").arg(QString::number(finding.line.value_or(0)), finding.message()), !finding.isError()});

    // Images without a description.
    if (hasBody) {
        // Added after the sort, so these warnings follow all link messages whatever their line.
        for (const int line : AltText::imagesWithoutAlt(input.body))
            out.bodyMessages.push_back(
                {tr("Zeile %1: Bild ohne Beschreibung – zwischen [ ] kurz sagen, was zu sehen ist (für Screenreader "
                    "und Suchmaschinen)")
                     .arg(line),
                 true});
    }
    return out;
}

} // namespace Ravelsund::EntryValidation
