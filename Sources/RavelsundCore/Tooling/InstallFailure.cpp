#include "Tooling/InstallFailure.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <array>
#include <functional>
#include <utility>

namespace Ravelsund {

namespace {

using Kind = InstallFailure::Kind;

QString withoutColours(const QString &line)
{
    static const QRegularExpression escape(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]"));
    QString result = line;
    result.remove(escape);
    return result.trimmed();
}

// npm puts its name and level before every line of its report.
QString body(const QString &line)
{
    static const QRegularExpression prefix(QStringLiteral(R"(^npm (ERR!|error|warn|WARN)\s*)"));
    QString result = line;
    result.remove(prefix);
    return result.trimmed();
}

// Lines that never say what failed: a stack trace's frames, braces and
// fields, the source line it quotes and its marker, Node's version footer,
// npm's pointers to its log and advice, and its bare code lines ("code
// E404"), whose meaning the next line says in words.
bool isNoise(const QString &line)
{
    static const QRegularExpression noise(QStringLiteral(
        R"(^(at\s|[{}\[\]();,^\s]+$|Node\.js v\d|\S+\.[cm]?[jt]s:\d+$|\d{3}$|)"
        R"((code|errno|syscall|path|dest|type|requiredBy|address|port)\b\s*:?\s*\S*\s*,?$|)"
        R"(A complete log|Log files were not written|You can rerun this command|If you are behind a proxy|)"
        R"(network This is a problem|network In most cases|network If you are behind|network$))"));
    const QString text = body(line);
    return text.isEmpty() || noise.match(text).hasMatch();
}

// A line in the form of an error report, not a line of source code or a
// note.
bool isError(const QString &line)
{
    static const QRegularExpression error(QStringLiteral(
        R"(^npm (ERR!|error)\s|ERR_PNPM_|(^|\s)(Internal )?Error:|^error\s|^\S*Error\b|^\S*Error:|^YN\d+:.*(Error|failed)|\b\d{3} [A-Z][a-z]+( [A-Z][a-z]+)? - (GET|PUT)\b)"));
    return error.match(line).hasMatch();
}

// The best line among those that qualify: an error report, else a line that
// is no noise, else the first.
QString bestLine(const QStringList &lines, const std::function<bool(const QString &)> &qualifies)
{
    QString fallback;
    QString plain;
    for (const QString &line : lines) {
        if (!qualifies(line))
            continue;
        const bool noise = isNoise(line);
        if (!noise && isError(line))
            return line;
        if (!noise && plain.isEmpty())
            plain = line;
        if (fallback.isEmpty())
            fallback = line;
    }
    return plain.isEmpty() ? fallback : plain;
}

struct Pattern
{
    Kind kind;
    QRegularExpression expression;
};

const std::array<Pattern, 7> &patterns()
{
    const auto re = [](const char *text) {
        return QRegularExpression(QString::fromUtf8(text), QRegularExpression::CaseInsensitiveOption);
    };
    // In this order: a corepack refusal or a version conflict may mention a
    // fetch on the way, a 401 may say "not found" as well.
    static const std::array<Pattern, 7> all{{
        {Kind::signature, re(R"(Cannot find matching keyid|signature (does not match|verification)|invalid signature)")},
        {Kind::conflict, re(R"(ERESOLVE|ERR_PNPM_PEER_DEP_ISSUES|could not resolve dependency|unable to resolve dependency tree|conflicting peer dependency)")},
        {Kind::unauthorized, re(R"(\bE401\b|\b401 Unauthorized\b|ERR_PNPM_FETCH_401|Incorrect or missing password|authentication required|\b401\b.*\b(GET|PUT)\b)")},
        {Kind::notFound, re(R"(\bE404\b|\b404 Not Found\b|ERR_PNPM_FETCH_404|is not in (this|the npm) registry|No matching version found|ETARGET)")},
        {Kind::unreachable, re(R"(\bENOTFOUND\b|\bEAI_AGAIN\b|getaddrinfo)")},
        {Kind::refused, re(R"(\bECONNREFUSED\b|connection refused)")},
        {Kind::timeout, re(R"(\bETIMEDOUT\b|\bESOCKETTIMEDOUT\b|ERR_SOCKET_TIMEOUT|UND_ERR_CONNECT_TIMEOUT|Connect Timeout Error|network timeout|socket timeout|timed out)")},
    }};
    return all;
}

// A data dump after the message (corepack's key lists) says nothing to the
// reader: it is left out, and long lines are cut.
QString shortened(const QString &line)
{
    QString result = line;
    for (const QLatin1String dump : {QLatin1String(": {"), QLatin1String(": [")}) {
        if (const qsizetype at = result.indexOf(dump); at > 0)
            result = result.left(at + 2) + result.at(at + 2) + QStringLiteral("…")
                     + (result.at(at + 2) == u'{' ? u'}' : u']');
    }
    constexpr qsizetype limit = 200;
    return result.size() <= limit ? result : result.left(limit - 1).trimmed() + QStringLiteral("…");
}

} // namespace

InstallFailure InstallFailure::of(int exitStatus, const QStringList &output)
{
    InstallFailure failure;
    failure.exitStatus = exitStatus;
    QStringList lines;
    lines.reserve(output.size());
    for (const QString &line : output)
        lines << withoutColours(line);

    for (const Pattern &pattern : patterns()) {
        const QString line =
            bestLine(lines, [&](const QString &l) { return pattern.expression.match(l).hasMatch(); });
        if (!line.isEmpty()) {
            failure.kind = pattern.kind;
            failure.detail = shortened(line);
            return failure;
        }
    }
    // Unknown: the first error report, else the last line that is no noise.
    const QString reported = bestLine(lines, [](const QString &l) { return isError(l) && !isNoise(l); });
    if (!reported.isEmpty()) {
        failure.detail = shortened(reported);
        return failure;
    }
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!isNoise(*it)) {
            failure.detail = shortened(*it);
            break;
        }
    }
    return failure;
}

QString InstallFailure::text() const
{
    const char *context = "InstallFailure";
    switch (kind) {
    case Kind::unreachable:
        return QCoreApplication::translate(context, "Die Pakete ließen sich nicht laden: Der Paket-Server ist nicht "
                                                    "erreichbar (Name unbekannt). Bitte die Internetverbindung prüfen "
                                                    "und noch einmal versuchen.");
    case Kind::refused:
        return QCoreApplication::translate(context, "Die Pakete ließen sich nicht laden: Der Paket-Server nimmt keine "
                                                    "Verbindung an. Bitte die Internetverbindung (und einen Proxy, "
                                                    "falls eingerichtet) prüfen und noch einmal versuchen.");
    case Kind::timeout:
        return QCoreApplication::translate(context, "Die Pakete ließen sich nicht laden: Der Paket-Server antwortet "
                                                    "nicht (Zeitüberschreitung). Bitte später noch einmal versuchen.");
    case Kind::unauthorized:
        return QCoreApplication::translate(context, "Der Paket-Server verlangt eine Anmeldung (Fehler 401). Bitte die "
                                                    "Person fragen, die die Website betreut: Die Zugangsdaten für die "
                                                    "Pakete (.npmrc) fehlen oder stimmen nicht.");
    case Kind::notFound:
        return QCoreApplication::translate(context, "Ein Paket der Website gibt es auf dem Paket-Server nicht (Fehler "
                                                    "404). Bitte die Person fragen, die die Website betreut: Name oder "
                                                    "Version in package.json stimmen nicht.");
    case Kind::signature:
        return QCoreApplication::translate(context, "Corepack konnte den Paketmanager nicht prüfen (unbekannte "
                                                    "Signatur): Corepack ist zu alt. Bitte Node.js aktualisieren oder "
                                                    "„npm install -g corepack@latest“ ausführen und noch einmal "
                                                    "versuchen.");
    case Kind::conflict:
        return QCoreApplication::translate(context, "Die Pakete der Website passen nicht zusammen (ERESOLVE): Zwei "
                                                    "verlangen unvereinbare Versionen. Bitte die Person fragen, die die "
                                                    "Website betreut; die Versionen in package.json müssen "
                                                    "zueinander passen.");
    case Kind::other:
        break;
    }
    return QCoreApplication::translate(context, "Installieren der Pakete ist fehlgeschlagen (Exit %1). Bitte die "
                                                "Internetverbindung prüfen und noch einmal versuchen; hilft das nicht, "
                                                "die Person fragen, die die Website betreut.")
        .arg(exitStatus);
}

} // namespace Ravelsund
