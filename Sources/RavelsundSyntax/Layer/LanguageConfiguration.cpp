/*
 * Builds the configuration that a language's layers share. It checks the queries folder, looks up
 * the grammar and compiles the query files found against it; a failure throws, so no half-filled
 * configuration gets out. The finished object is handed out as const.
 */
#include "Layer/LanguageConfiguration.h"

#include "Layer/Grammar.h"
#include "SyntaxError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Ravelsund {

std::shared_ptr<const LanguageConfiguration> LanguageConfiguration::load(SyntaxLanguage language,
                                                                         const QString &queriesFolder)
{
    if (queriesFolder.isEmpty() || !QFileInfo(queriesFolder).isDir()) {
        throw SyntaxError(SyntaxError::Kind::missingQueries,
                          QCoreApplication::translate("LanguageConfiguration", "Queries fehlt im Bundle"),
                          queriesFolder);
    }
    auto configuration = std::make_shared<LanguageConfiguration>();
    configuration->language = language;
    // Set before the loop below, because a query is compiled against the grammar.
    configuration->grammar = tsLanguage(language);
    configuration->name = toString(language);

    const QDir folder(QDir(queriesFolder).filePath(configuration->name));
    const std::pair<const char *, std::unique_ptr<Query> *> files[] = {
        {"highlights.scm", &configuration->highlights},
        {"injections.scm", &configuration->injections},
    };
    for (const auto &[fileName, query] : files) {
        const QString path = folder.filePath(QString::fromLatin1(fileName));
        QFile file(path);
        // The query pointer then stays null, which the layers test before they run a query.
        if (!file.exists())
            continue;
        // Names the query by folder and file, so an error message tells which one failed.
        const QString label = configuration->name + u'/' + QString::fromLatin1(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            throw SyntaxError(
                SyntaxError::Kind::query,
                QCoreApplication::translate("LanguageConfiguration", "Die Abfrage „%1“ ist nicht lesbar").arg(label),
                file.errorString());
        }
        *query = std::make_unique<Query>(configuration->grammar, file.readAll(), label);
    }
    return configuration;
}

} // namespace Ravelsund
