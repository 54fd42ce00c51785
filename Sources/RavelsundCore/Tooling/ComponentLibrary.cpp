#include "Tooling/ComponentLibrary.h"

#include "Foundation/FileError.h"
#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace Ravelsund::ComponentLibrary {

namespace {

// A JSON string as the manifest writes it: "/" escaped as "\/", control
// characters as \uXXXX, everything else as UTF-8, character by character
// (a pair of surrogates is one character; a lone half is escaped).
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += text.mid(i, 2).toUtf8();
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')).toLatin1();
            continue;
        }
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')).toLatin1();
            else
                out += QString(c).toUtf8();
        }
    }
    out += '"';
}

} // namespace

QString manifestName()
{
    return QStringLiteral("ravelsund-library.json");
}

QSet<QString> packages(const QString &siteRoot)
{
    QSet<QString> names;
    for (const auto &[name, version] : packageVersions(siteRoot))
        names.insert(name);
    return names;
}

std::map<QString, QString> recordedVersions(const QString &library)
{
    QFile file(QDir(library).filePath(manifestName()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto manifest = JSONValue::tryParse(file.readAll());
    if (!manifest || !manifest->isObject())
        return {};
    const JSONValue *recorded = manifest->find(QStringLiteral("packages"));
    if (!recorded || !recorded->objectValue())
        return {};
    std::map<QString, QString> out;
    for (const auto &[name, version] : *recorded->objectValue()) {
        const std::optional<QString> text = version.stringValue();
        if (!text)
            return {};
        out[name] = *text;
    }
    return out;
}

QByteArray manifestText(const std::map<QString, QString> &packages)
{
    QByteArray out = "{\n  \"packages\" : {\n";
    bool first = true;
    for (const auto &[name, version] : packages) {
        if (!first)
            out += ",\n";
        first = false;
        out += "    ";
        appendString(out, name);
        out += " : ";
        appendString(out, version);
    }
    if (!first)
        out += '\n';
    out += "  }\n}";
    return out;
}

void record(const QStringList &packageNames, const QString &siteRoot, const QString &library)
{
    const std::map<QString, QString> declared = packageVersions(siteRoot);
    std::map<QString, QString> recorded = recordedVersions(library);
    for (const QString &name : packageNames) {
        if (const auto found = declared.find(name); found != declared.end())
            recorded[name] = found->second;
        else if (!recorded.contains(name))
            recorded[name] = QStringLiteral("*");
    }
    const QByteArray text = manifestText(recorded);

    if (!QDir().mkpath(library))
        throw FileError(QCoreApplication::translate("ComponentLibrary", "Der Ordner %1 ließ sich nicht anlegen.")
                            .arg(library));
    QSaveFile file(QDir(library).filePath(manifestName()));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw FileError(QCoreApplication::translate("ComponentLibrary", "%1 ließ sich nicht schreiben: %2")
                            .arg(file.fileName(), file.errorString()));
}

bool isVersionRange(const QString &text)
{
    // One comparator: an optional operator and a version whose parts may be
    // wildcards, with optional pre-release and build tags.
    static const QString version = QStringLiteral(
        "v?(?:0|[1-9][0-9]*|[xX*])(?:\\.(?:0|[1-9][0-9]*|[xX*])){0,2}"
        "(?:-[0-9A-Za-z.-]+)?(?:\\+[0-9A-Za-z.-]+)?");
    static const QString comparator = QStringLiteral("(?:<=|>=|<|>|=|~>|~|\\^)?\\s*") + version;
    static const QRegularExpression alternative(QStringLiteral("\\A(?:") + version + QStringLiteral("\\s+-\\s+")
                                                + version + QStringLiteral("|") + comparator + QStringLiteral("(?:\\s+")
                                                + comparator + QStringLiteral(")*)\\z"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 256)
        return false;
    for (const QString &piece : trimmed.split(QStringLiteral("||"))) {
        if (!alternative.match(piece.trimmed()).hasMatch())
            return false;
    }
    return true;
}

QStringList installSpecs(const QStringList &names, const QString &library)
{
    const std::map<QString, QString> recorded = recordedVersions(library);
    QStringList specs;
    for (const QString &name : names) {
        const auto found = recorded.find(name);
        const QString version = found == recorded.end() ? QString() : found->second.trimmed();
        if (version.isEmpty() || version == u"*" || !isVersionRange(version))
            specs << name;
        else
            specs << name + u'@' + version;
    }
    return specs;
}

std::map<QString, QString> packageVersions(const QString &siteRoot)
{
    std::map<QString, QString> out;
    QFile file(siteRoot + QLatin1String("/package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const auto package = JSONValue::tryParse(file.readAll());
    if (!package || !package->isObject())
        return out;
    for (const char *member : {"peerDependencies", "devDependencies", "dependencies"}) {
        const JSONValue *dependencies = package->find(QString::fromLatin1(member));
        if (!dependencies || !dependencies->objectValue())
            continue;
        for (const auto &[name, version] : *dependencies->objectValue())
            out[name] = version.stringValue().value_or(QStringLiteral("*"));
    }
    return out;
}

} // namespace Ravelsund::ComponentLibrary
