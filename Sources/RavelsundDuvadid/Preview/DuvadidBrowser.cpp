#include "Preview/DuvadidBrowser.h"

#include "Foundation/TextOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace Ravelsund {

namespace {

QStringList applicationFolders()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dirs.split(u':', Qt::SkipEmptyParts);
    for (QString &folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

// The keys of the [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

std::vector<DuvadidBrowser> DuvadidBrowser::installed()
{
    std::vector<DuvadidBrowser> browsers;
    for (const QString &folder : applicationFolders()) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QHash<QString, QString> keys = desktopEntry(path);
            if (keys.value(QStringLiteral("Type"), QStringLiteral("Application")) != QStringLiteral("Application")
                || keys.value(QStringLiteral("Hidden")) == QStringLiteral("true"))
                continue;
            const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
            if (!types.contains(QStringLiteral("x-scheme-handler/http")))
                continue;
            const QString exec = keys.value(QStringLiteral("Exec"));
            const QString name = keys.value(QStringLiteral("Name"));
            if (exec.isEmpty() || name.isEmpty())
                continue;
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(u'/', u'-');
            browsers.push_back({id, name, exec});
        }
    }
    std::stable_sort(browsers.begin(), browsers.end(),
                     [](const DuvadidBrowser &a, const DuvadidBrowser &b) { return TextOrder::localizedStandardLess(a.name, b.name); });
    return browsers;
}

QStringList DuvadidBrowser::command(const QString &exec, const QUrl &url)
{
    // Arguments as the desktop entry rules quote them.
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else if (c == u'"') {
                quoted = false;
            } else {
                current.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
            hasArgument = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasArgument)
                arguments << std::exchange(current, QString());
            hasArgument = false;
        } else {
            current.append(c);
            hasArgument = true;
        }
    }
    if (quoted)
        return {};
    if (hasArgument)
        arguments << current;

    QStringList command;
    bool placed = false;
    const QString address = url.toString(QUrl::FullyEncoded);
    for (const QString &argument : arguments) {
        if (argument == QStringLiteral("%u") || argument == QStringLiteral("%U") || argument == QStringLiteral("%f")
            || argument == QStringLiteral("%F")) {
            if (!placed)
                command << address;
            placed = true;
            continue;
        }
        static const QRegularExpression fieldCode(QStringLiteral("%[a-zA-Z]"));
        QString cleaned = argument;
        cleaned.replace(QStringLiteral("%%"), QStringLiteral("\x01"));
        cleaned.remove(fieldCode);
        cleaned.replace(QStringLiteral("\x01"), QStringLiteral("%"));
        if (!cleaned.isEmpty())
            command << cleaned;
    }
    if (command.isEmpty())
        return {};
    if (!placed)
        command << address;
    return command;
}

} // namespace Ravelsund
