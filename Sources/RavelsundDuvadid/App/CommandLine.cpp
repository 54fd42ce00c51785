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
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.exits = true;
        result.output = parser.helpText();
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
