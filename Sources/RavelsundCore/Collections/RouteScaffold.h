#pragma once

#include "ProjectModel/Field.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund::RouteScaffold {

// The Astro pages that show a content collection on the site: one dynamic
// page per entry inside a chosen layout, and optionally an overview page
// that links every entry. Pure: returns paths and texts, writes nothing.

struct Plan
{
    QString collection;
    // The layout file relative to the site folder ("src/layouts/Base.astro").
    QString layout;
    // Layout prop to the collection field that feeds it, in attribute order.
    std::vector<std::pair<QString, QString>> mapping;
    // The collection's schema fields, in schema order.
    std::vector<Field> fields;
    bool withIndex = false;
    QString indexTitle;
    // One level of indentation and the quote of imports and strings.
    QString indent = QStringLiteral("\t");
    QString quote = QStringLiteral("'");

    // A boolean field "draft" exists.
    bool hasDraft() const;
    // The first date field named date, pubDate or datum, else the first date
    // field.
    std::optional<QString> dateField() const;
    // The first of title, titel, name, label that a field bears.
    std::optional<QString> titleField() const;

    friend bool operator==(const Plan &, const Plan &) = default;
};

struct File
{
    QString path; // relative to the site folder
    QString text;

    friend bool operator==(const File &, const File &) = default;
};

// The entry page, then the overview page when the plan asks for it.
std::vector<File> files(const Plan &plan);

QString entryPage(const Plan &plan);
QString indexPage(const Plan &plan);

// The expression that reads a field of a rendered entry: "entry.data.title",
// or with bracket access "entry.data['my-date']" for a name that is not a
// plain identifier. object names the variable ("entry", "a", "b").
QString access(const QString &field, const QString &object = QStringLiteral("entry"));

} // namespace Ravelsund::RouteScaffold
