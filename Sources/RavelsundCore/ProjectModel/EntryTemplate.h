#pragma once

#include "ProjectModel/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund {

struct CollectionSchema;

// How a collection names its entry files, learnt from the existing entries:
// one file per entry or one folder with an index file, an optional date
// prefix, and the extension.
struct EntryTemplate
{
    enum class Layout { File, Folder };

    EntryTemplate() = default;
    EntryTemplate(Layout layout, bool datePrefix, QString fileExtension)
        : layout(layout), datePrefix(datePrefix), fileExtension(std::move(fileExtension))
    {}

    // The template the majority of the existing entry paths follow.
    static EntryTemplate detect(const QStringList &existing);

    // The new entry's path inside the collection's folder, such as
    // "reise.md" or "2024-05-01-reise/index.mdx". Existence is not checked.
    QString path(const QString &slug, const QDateTime &date) const;

    // The file-name form of a title: lower-case ASCII letters and digits
    // joined by single "-", German umlauts and ß transliterated. May be empty.
    static QString slug(const QString &title);

    // The first values of a new entry in the schema's field order: the title,
    // the slug, required dates and a draft flag.
    static std::vector<std::pair<QString, JSONValue>> initialValues(const CollectionSchema &schema,
                                                                    const QString &title, const QString &slug,
                                                                    const QDateTime &date,
                                                                    const std::optional<QString> &dateSample);

    // Whether a path typed for a new entry (relative to its collection's
    // folder) stays inside that folder: relative, no empty, "." or ".."
    // component, no NUL and no "#".
    static bool isSafePath(const QString &path);

    // The date prefix's calendar day ("2024-05-01"), in UTC.
    static QString day(const QDateTime &date);

    Layout layout = Layout::File;
    bool datePrefix = false;
    QString fileExtension = QStringLiteral("md");

    friend bool operator==(const EntryTemplate &, const EntryTemplate &) = default;
};

} // namespace Ravelsund
