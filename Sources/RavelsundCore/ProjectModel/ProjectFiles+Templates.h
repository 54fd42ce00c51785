#pragma once

#include "ProjectModel/ProjectFiles.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Ravelsund::ProjectFiles {

// What a new project file starts from.
enum class Template { astroComponent, astroPage, astroLayout, typescript, markdown, css, empty, folder };

const std::vector<Template> &allTemplates();
QString toString(Template value);
std::optional<Template> templateFromString(const QString &raw);
QString title(Template value);
std::optional<QString> fileExtension(Template value);
// The template preselected for a new file in a folder.
Template suggested(const QString &folderPath);

// The name to create for a typed name: trimmed, with the template's
// extension added unless the name already has one.
QString fileName(const QString &typed, Template value);

// Why a typed name (possibly with sub-folders) cannot be used, in German;
// nothing when it is fine.
std::optional<QString> problem(const QString &name);

// The page address Astro builds from a file under "src/pages", if any.
std::optional<QString> pageURL(const QString &path);
// A German note on what a file under "src/pages" becomes.
std::optional<QString> pageNote(const QString &path);

// The starter text of a new file.
QString content(Template value, const QString &name, const QString &path);

// Whether a text refers to a file (by name, or by an import without extension).
bool mentions(const QString &path, const QString &text);
// Whether a text refers to something inside a folder.
bool mentionsFolder(const QString &folderPath, const QString &text);

// The files of the tree that refer to the given files, or to the folder when
// one is given. The files concerned and those in `skipping` are left out;
// `read` gives a file's text or nothing; it is called from several threads
// at once.
QStringList referencing(const QStringList &paths, const std::optional<QString> &folder, const QStringList &skipping,
                        const Folder &tree, const std::function<std::optional<QString>(const QString &)> &read);

} // namespace Ravelsund::ProjectFiles
