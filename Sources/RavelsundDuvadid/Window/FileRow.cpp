/*
 * Maps a file path to the name of a symbol by looking up its lower-cased extension in a table
 * built once on first use.
 */
#include "Window/FileRow.h"

#include <QHash>

namespace Ravelsund {

QString FileRow::icon(const QString &path)
{
    static const QHash<QString, QString> symbols = [] {
        QHash<QString, QString> table;
        const auto add = [&](std::initializer_list<const char *> extensions, const char *symbol) {
            for (const char *extension : extensions)
                table.insert(QString::fromLatin1(extension), QString::fromLatin1(symbol));
        };
        add({"astro"}, "a.square");
        add({"ts", "tsx", "js", "mjs", "cjs", "jsx"}, "curlybraces");
        add({"json", "jsonc", "yaml", "yml", "toml"}, "gearshape");
        add({"md", "mdx", "markdown", "mdoc"}, "doc.richtext");
        add({"css", "scss", "sass", "less"}, "paintbrush");
        add({"png", "jpg", "jpeg", "webp", "gif", "avif", "svg", "ico"}, "photo");
        add({"woff", "woff2", "ttf", "otf"}, "textformat");
        add({"pdf"}, "doc");
        return table;
    }();
    // The extension is what follows the last "." of the last component.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // Names without an extension and extensions not in the table both get the plain document
    // symbol.
    return symbols.value(extension, QStringLiteral("doc.plaintext"));
}

} // namespace Ravelsund
