#include "App/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Ravelsund::CommandLine", text);
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments, const QString &workingFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("Ravelsund bearbeitet Astro-Websites, ohne dass man Code schreiben muss."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, tr("Zeigt diese Hilfe."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, tr("Zeigt die Version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(tr("Ordner"), tr("Der Ordner einer Website, die geöffnet wird."),
                                 tr("[Ordner]"));

    CommandLine result;
    const QString program = arguments.isEmpty() ? QStringLiteral("ravelsund") : QFileInfo(arguments.first()).fileName();
    const auto fail = [&](const QString &message) {
        result.exits = true;
        result.exitCode = 2;
        result.outputIsError = true;
        result.output = program + QStringLiteral(": ") + message + QLatin1Char('\n') +
                        tr("Mehr mit „%1 --help“.").arg(program) + QLatin1Char('\n');
        return result;
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        return fail(unknown.isEmpty() ? parser.errorText()
                                      : tr("Unbekannte Option „%1“.").arg(unknown.first()));
    }
    if (parser.isSet(help)) {
        // (Qt's own help text would be English and name no program without
        // an application object)
        result.exits = true;
        result.output = tr("Aufruf: %1 [Optionen] [Ordner]").arg(program) + QStringLiteral("\n") +
                        parser.applicationDescription() + QStringLiteral("\n\n") + tr("Optionen:") +
                        QStringLiteral("\n  -h, --help     ") + help.description() +
                        QStringLiteral("\n  -v, --version  ") + version.description() + QStringLiteral("\n\n") +
                        tr("Argumente:") + QStringLiteral("\n  ") + tr("Ordner") + QStringLiteral("         ") +
                        tr("Der Ordner einer Website, die geöffnet wird.") + QStringLiteral("\n");
        return result;
    }
    if (parser.isSet(version)) {
        result.exits = true;
        result.output = QStringLiteral("Ravelsund %1\n").arg(QStringLiteral(RAVELSUND_VERSION));
        return result;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return fail(tr("Bitte nur einen Ordner angeben."));
    if (folders.size() == 1) {
        const QString folder = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(folders.first()));
        if (!QFileInfo(folder).isDir())
            return fail(tr("„%1“ ist kein Ordner.").arg(folders.first()));
        result.folder = folder;
    }
    return result;
}

} // namespace Ravelsund
