/*
 * Prepares throwaway copies of fixture sites for tests and runs Astro in them. A test first copies
 * a site into an existing folder; running Astro there needs the linked packages, because the
 * program is started from the copy's own node_modules. The last two functions alter files in such
 * a copy: one adds a collection that loads over the network, the other makes an entry unreadable.
 * Failures are reported through return values, and files already written stay in place.
 */
#include "FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace Ravelsund::Testing {

namespace {

// Copies a folder's contents; at the top, the installed packages and the
// generated types are left out.
bool copyFolder(const QDir &source, const QDir &target, bool top)
{
    // Hidden entries are included so that dot files come along; symbolic links are left out.
    const QFileInfoList entries =
        source.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (top && (entry.fileName() == QLatin1String("node_modules") || entry.fileName() == QLatin1String(".astro")))
            continue;
        const QString destination = target.filePath(entry.fileName());
        if (entry.isDir()) {
            // The subfolder is created before the recursion, as QFile::copy creates no folders.
            // Passing false keeps folders of the excluded names when they lie deeper down.
            if (!target.mkpath(entry.fileName()) || !copyFolder(QDir(entry.filePath()), QDir(destination), false))
                return false;
        } else if (!QFile::copy(entry.filePath(), destination)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString fixtureSitePath(const QString &name)
{
    return QStringLiteral(RAVELSUND_FIXTURES_DIR "/Sites/") + name;
}

bool copyFixtureSite(const QString &name, const QString &target, bool linkNodeModules, QString *reason)
{
    // Records the reason if the caller wants one and returns false, so each failure is a single
    // return statement.
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QDir source(fixtureSitePath(name));
    if (!source.exists())
        return fail(QStringLiteral("no fixture site %1").arg(name));

    if (!copyFolder(source, QDir(target), true))
        return fail(QStringLiteral("cannot copy %1 to %2").arg(source.path(), target));
    if (linkNodeModules) {
        const QString modules = source.filePath(QStringLiteral("node_modules"));
        if (!QFileInfo(modules).isDir())
            return fail(QStringLiteral("%1 is missing: run scripts/install-deps").arg(modules));
        // Each package is linked, not the folder: Astro and Vite keep their
        // caches in node_modules/.astro and node_modules/.vite, and copies
        // that shared one folder raced on them when tests ran in parallel.
        const QDir own(QDir(target).filePath(QStringLiteral("node_modules")));
        // mkpath(".") creates the folder `own` itself.
        if (!own.mkpath(QStringLiteral(".")))
            return fail(QStringLiteral("cannot create node_modules"));
        // Hidden entries are needed for ".bin", from which `runSiteAstro` starts Astro.
        const QFileInfoList packages = QDir(modules).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &package : packages) {
            const QString name = package.fileName();
            if (name == QLatin1String(".astro") || name == QLatin1String(".vite") || name == QLatin1String(".cache"))
                continue;
            // The link target is absolute because a relative one would be resolved from the copy's
            // folder.
            if (!QFile::link(package.absoluteFilePath(), own.filePath(name)))
                return fail(QStringLiteral("cannot link node_modules/%1").arg(name));
        }
    }
    return true;
}

std::optional<QString> runSiteAstro(const QString &site, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(site);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to the inherited environment, so PATH still finds what Astro's start script needs.
    environment.insert("ASTRO_TELEMETRY_DISABLED", "1");
    environment.insert("NO_COLOR", "1");
    environment.insert("CI", "1");
    process.setProcessEnvironment(environment);
    // Merges errors into standard output, so the text returned on failure holds both in the order
    // they came.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(site).filePath("node_modules/.bin/astro"), arguments);
    if (!process.waitForStarted())
        return process.errorString();
    // Waits up to 300000 ms, five minutes. On a timeout the QProcess destructor ends the process
    // when the function returns.
    if (!process.waitForFinished(300000))
        return QStringLiteral("astro %1 did not finish").arg(arguments.join(u' '));
    const QString output = QString::fromUtf8(process.readAll());
    // A crash counts as a failure too, as the exit code alone does not show it.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("astro failed without output") : output;
    return std::nullopt;
}

bool addFetchingCollection(const QString &site, const QString &address)
{
    QFile config(site + QStringLiteral("/src/content.config.ts"));
    if (!config.open(QIODevice::ReadWrite))
        return false;
    QByteArray text = config.readAll();
    // The line must match exactly. A second call on the same copy returns false, since the line
    // then also names `termine`.
    const QByteArray collections = "export const collections = { blog, authors };";
    if (!text.contains(collections))
        return false;
    // The address lands between single quotes in TypeScript, so it must not contain one itself.
    text.replace(collections, "const termine = defineCollection({\n"
                              "  loader: async () => (await fetch('" + address.toUtf8() + "')).json(),\n"
                              "  schema: z.object({ title: z.string() }),\n"
                              "});\n"
                              "export const collections = { blog, authors, termine };");
    // The file is emptied before the new text is written, so nothing of the old text remains; a
    // short write counts as a failure.
    return config.resize(0) && config.write(text) == text.size();
}

bool breakEntryFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so strict decoding fails although the
    // file opens normally.
    return file.write("---\ntitle: \xff\xfe\n---\n") > 0;
}

} // namespace Ravelsund::Testing
