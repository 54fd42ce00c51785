#include "ProjectModel/ProjectFiles+Templates.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextBlanks.h"
#include "ProjectModel/PathText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <vector>

namespace Ravelsund::ProjectFiles {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProjectFiles", text);
}

QString baseName(const QString &fileName)
{
    const QString ext = extension(fileName);
    if (ext.isEmpty())
        return fileName;
    return fileName.chopped(ext.size() + 1);
}

// Every blank-separated word with its first letter in capitals and the rest
// in small letters.
QString capitalized(const QString &text)
{
    QString out;
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            out += c;
            wordStart = true;
            continue;
        }
        qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        out += wordStart ? character.toUpper() : character.toLower();
        wordStart = false;
        i += length - 1;
    }
    return out;
}

// A title written as a YAML value that reads back as the same string: plain
// when that is certain, double-quoted otherwise.
QString yamlString(const QString &text)
{
    static const QRegularExpression safe(QStringLiteral("^[\\p{L}][\\p{L}\\p{N}\\p{M} _.,()'&+-]*$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QSet<QString> special{"y", "n", "yes", "no", "true", "false", "on", "off", "null", "nan", "inf", "~"};
    const bool plain = safe.match(text).hasMatch() && !text.endsWith(QLatin1Char(' ')) &&
                       !text.contains(QLatin1String("  ")) && !special.contains(text.toLower());
    if (plain)
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

const QSet<QString> &searchableExtensions()
{
    static const QSet<QString> set{"astro", "ts",  "tsx",  "js",   "mjs",  "cjs", "jsx",  "mts", "md",    "mdx",
                                   "mdoc",  "css", "scss", "json", "yaml", "yml", "html", "vue", "svelte"};
    return set;
}

bool beginsWithSrcPages(const QStringList &parts)
{
    return parts.size() >= 2 && parts.at(0) == QLatin1String("src") && parts.at(1) == QLatin1String("pages");
}

} // namespace

const std::vector<Template> &allTemplates()
{
    static const std::vector<Template> all{Template::astroComponent, Template::astroPage, Template::astroLayout,
                                           Template::typescript,     Template::markdown,  Template::css,
                                           Template::empty,          Template::folder};
    return all;
}

QString toString(Template value)
{
    switch (value) {
    case Template::astroComponent:
        return QStringLiteral("astroComponent");
    case Template::astroPage:
        return QStringLiteral("astroPage");
    case Template::astroLayout:
        return QStringLiteral("astroLayout");
    case Template::typescript:
        return QStringLiteral("typescript");
    case Template::markdown:
        return QStringLiteral("markdown");
    case Template::css:
        return QStringLiteral("css");
    case Template::empty:
        return QStringLiteral("empty");
    case Template::folder:
        return QStringLiteral("folder");
    }
    return {};
}

std::optional<Template> templateFromString(const QString &raw)
{
    for (Template value : allTemplates())
        if (toString(value) == raw)
            return value;
    return std::nullopt;
}

QString title(Template value)
{
    switch (value) {
    case Template::astroComponent:
        return tr("Astro-Komponente");
    case Template::astroPage:
        return tr("Astro-Seite");
    case Template::astroLayout:
        return tr("Astro-Layout");
    case Template::typescript:
        return QStringLiteral("TypeScript");
    case Template::markdown:
        return QStringLiteral("Markdown");
    case Template::css:
        return QStringLiteral("CSS");
    case Template::empty:
        return tr("Leere Datei");
    case Template::folder:
        return tr("Ordner");
    }
    return {};
}

std::optional<QString> fileExtension(Template value)
{
    switch (value) {
    case Template::astroComponent:
    case Template::astroPage:
    case Template::astroLayout:
        return QStringLiteral("astro");
    case Template::typescript:
        return QStringLiteral("ts");
    case Template::markdown:
        return QStringLiteral("md");
    case Template::css:
        return QStringLiteral("css");
    case Template::empty:
    case Template::folder:
        return std::nullopt;
    }
    return std::nullopt;
}

Template suggested(const QString &folderPath)
{
    const QStringList parts = folderPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (beginsWithSrcPages(parts))
        return Template::astroPage;
    if (parts.contains(QLatin1String("layouts")))
        return Template::astroLayout;
    if (parts.contains(QLatin1String("components")))
        return Template::astroComponent;
    if (parts.contains(QLatin1String("styles")))
        return Template::css;
    if (parts.size() >= 2 && parts.at(0) == QLatin1String("src") && parts.at(1) == QLatin1String("content"))
        return Template::markdown;
    return Template::astroComponent;
}

QString fileName(const QString &typed, Template value)
{
    const QString trimmed = TextBlanks::trimBlanksAndTabs(typed);
    const auto ext = fileExtension(value);
    if (!ext)
        return trimmed;
    if (!extension(PathText::lastComponent(trimmed)).isEmpty())
        return trimmed;
    return trimmed + QLatin1Char('.') + *ext;
}

std::optional<QString> problem(const QString &name)
{
    if (TextBlanks::trimBlanksAndTabs(name).isEmpty())
        return tr("Name fehlt");
    const QStringList parts = name.split(QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || parts.contains(QString()))
        return tr("Leere Ordnernamen oder / am Anfang");
    if (SiteFiles::hasParentComponent(name) || parts.contains(QLatin1String(".")))
        return tr("„.“ und „..“ sind als Ordner nicht erlaubt");
    if (name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('\\')))
        return tr("„:“ und „\\“ sind nicht erlaubt");
    for (const QString &part : parts)
        if (hiddenNames().contains(part))
            return tr("Dieser Ordner ist für erzeugte Dateien reserviert");
    return std::nullopt;
}

std::optional<QString> pageURL(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 2 || !beginsWithSrcPages(parts))
        return std::nullopt;
    const QStringList below = parts.mid(2);
    if (std::any_of(below.cbegin(), below.cend(), [](const QString &p) { return p.startsWith(QLatin1Char('_')); }))
        return std::nullopt;
    const QString file = below.last();
    const QString ext = extension(file);
    static const QSet<QString> pageExtensions{"astro", "md", "mdx", "html", "ts", "js"};
    if (!pageExtensions.contains(ext))
        return std::nullopt;
    const QString base = file.chopped(ext.size() + 1);
    QStringList components = below.mid(0, below.size() - 1);
    if (ext == QLatin1String("ts") || ext == QLatin1String("js")) {
        if (!base.contains(QLatin1Char('.')))
            return std::nullopt;
        components << base;
        return QLatin1Char('/') + components.join(QLatin1Char('/'));
    }
    if (base != QLatin1String("index"))
        components << base;
    if (components.isEmpty())
        return QStringLiteral("/");
    return QLatin1Char('/') + components.join(QLatin1Char('/')) + QLatin1Char('/');
}

std::optional<QString> pageNote(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 2 || !beginsWithSrcPages(parts))
        return std::nullopt;
    if (const auto url = pageURL(path))
        return tr("Wird zur Seite ") + *url;
    const QStringList below = parts.mid(2);
    if (std::any_of(below.cbegin(), below.cend(), [](const QString &p) { return p.startsWith(QLatin1Char('_')); }))
        return tr("Beginnt mit _: Astro erzeugt daraus keine Seite");
    return tr("Erzeugt keine Seite (nur .astro, .md, .mdx, .html und Endpunkte wie rss.xml.ts)");
}

QString content(Template value, const QString &name, const QString &path)
{
    const QString base = baseName(PathText::lastComponent(name));
    QString pageTitle = base;
    pageTitle.replace(QLatin1Char('-'), QLatin1Char(' '));
    pageTitle = capitalized(pageTitle);

    switch (value) {
    case Template::astroComponent:
        return QStringLiteral("---\ninterface Props {\n  title?: string;\n}\n\nconst { title } = Astro.props;\n---\n\n"
                              "<div class=\"") +
               base + QStringLiteral("\">\n  {title && <h2>{title}</h2>}\n  <slot />\n</div>\n\n<style>\n  .") + base +
               QStringLiteral(" {\n  }\n</style>\n");
    case Template::astroPage: {
        const qsizetype n = path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
        const QString prefix = QStringLiteral("../").repeated(std::max<qsizetype>(1, n - 2));
        return QStringLiteral("---\nimport Layout from '") + prefix +
               QStringLiteral("layouts/Layout.astro';\n---\n\n<Layout title=\"") + pageTitle +
               QStringLiteral("\">\n  <h1>") + pageTitle + QStringLiteral("</h1>\n</Layout>\n");
    }
    case Template::astroLayout:
        return QStringLiteral("---\n"
                              "interface Props {\n"
                              "  title: string;\n"
                              "}\n"
                              "\n"
                              "const { title } = Astro.props;\n"
                              "---\n"
                              "\n"
                              "<!doctype html>\n"
                              "<html lang=\"de\">\n"
                              "  <head>\n"
                              "    <meta charset=\"utf-8\" />\n"
                              "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
                              "    <title>{title}</title>\n"
                              "  </head>\n"
                              "  <body>\n"
                              "    <slot />\n"
                              "  </body>\n"
                              "</html>\n");
    case Template::typescript:
        return QStringLiteral("export {};\n");
    case Template::markdown:
        return QStringLiteral("---\ntitle: ") + yamlString(pageTitle) + QStringLiteral("\n---\n\n");
    case Template::css:
    case Template::empty:
    case Template::folder:
        return QString();
    }
    return QString();
}

bool mentions(const QString &path, const QString &text)
{
    const QString file = PathText::lastComponent(path);
    if (file.isEmpty())
        return false;
    for (const char *lead : {"/", "'", "\""})
        if (text.contains(QLatin1String(lead) + file))
            return true;
    static const QSet<QString> scripts{"ts", "js", "mjs", "tsx", "jsx", "mts"};
    const QString ext = extension(file);
    const QString base = baseName(file);
    if (scripts.contains(ext) && !base.isEmpty()) {
        for (const char *end : {"'", "\"", "`"})
            if (text.contains(QLatin1Char('/') + base + QLatin1String(end)))
                return true;
    }
    return false;
}

bool mentionsFolder(const QString &folderPath, const QString &text)
{
    const QString name = PathText::lastComponent(folderPath);
    if (name.isEmpty())
        return false;
    for (const char *lead : {"/", "'", "\"", "`"})
        if (text.contains(QLatin1String(lead) + name + QLatin1Char('/')))
            return true;
    return false;
}

QStringList referencing(const QStringList &paths, const std::optional<QString> &folder, const QStringList &skipping,
                        const Folder &tree, const std::function<std::optional<QString>(const QString &)> &read)
{
    QSet<QString> leftOut(paths.cbegin(), paths.cend());
    for (const QString &path : skipping)
        leftOut.insert(path);

    std::vector<QString> searched;
    for (const QString &file : allFiles(tree)) {
        if (!leftOut.contains(file) && searchableExtensions().contains(extension(file)))
            searched.push_back(file);
    }
    // Thousands of files are read and searched side by side; the hits keep
    // the tree's order.
    std::vector<char> hits(searched.size(), 0);
    const QString *const first = searched.data();
    QtConcurrent::blockingMap(searched, [&](const QString &file) {
        const auto text = read(file);
        if (!text)
            return;
        const bool refers = folder ? mentionsFolder(*folder, *text)
                                   : std::any_of(paths.cbegin(), paths.cend(),
                                                 [&](const QString &path) { return mentions(path, *text); });
        hits[size_t(&file - first)] = refers;
    });
    QStringList out;
    for (size_t i = 0; i < searched.size(); ++i) {
        if (hits[i])
            out << searched[i];
    }
    return out;
}

} // namespace Ravelsund::ProjectFiles
