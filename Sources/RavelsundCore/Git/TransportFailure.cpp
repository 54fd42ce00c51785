#include "Git/TransportFailure.h"

#include "Git/GitError.h"

#include <QCoreApplication>
#include <QStringList>
#include <git2.h>

namespace Ravelsund {

namespace {

bool containsAny(const QString &text, const QStringList &parts)
{
    for (const QString &part : parts) {
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

std::optional<TransportFailure> TransportFailure::of(int code, const QString &libgit2Text)
{
    using enum Kind;
    if (code == GIT_ECERTIFICATE)
        return TransportFailure{tls};
    // libgit2 names the step in English; the system's part after it
    // (strerror, getaddrinfo) speaks the user's language.
    const QString &t = libgit2Text;
    if (containsAny(t, {QStringLiteral("SSL"), QStringLiteral("TLS"), QStringLiteral("certificate"),
                        QStringLiteral("Zertifikat")}))
        return TransportFailure{tls};
    // "Server antwortet nicht": our own network stream's time limit.
    if (containsAny(t, {QStringLiteral("timed out"), QStringLiteral("timeout"), QStringLiteral("Zeitüberschreitung"),
                        QStringLiteral("Wartezeit"), QStringLiteral("antwortet nicht")}))
        return TransportFailure{timeout};
    if (containsAny(t, {QStringLiteral("refused"), QStringLiteral("abgelehnt")}))
        return TransportFailure{refused};
    if (code == GIT_EEOF
        || containsAny(t, {QStringLiteral("unexpected EOF"), QStringLiteral("early EOF"),
                           QStringLiteral("reset by peer"), QStringLiteral("zurückgesetzt"),
                           QStringLiteral("broken pipe"), QStringLiteral("unterbrochen"),
                           QStringLiteral("connection closed"), QStringLiteral("could not read from socket"),
                           QStringLiteral("could not write to socket")}))
        return TransportFailure{closed};
    if (containsAny(t, {QStringLiteral("failed to resolve address"), QStringLiteral("failed to connect"),
                        QStringLiteral("unreachable"), QStringLiteral("nicht erreichbar"),
                        QStringLiteral("No route to host"), QStringLiteral("Keine Route")}))
        return TransportFailure{unreachable};
    return std::nullopt;
}

std::optional<TransportFailure> TransportFailure::of(const GitError &error)
{
    // Refusals of the server itself (authentication, 403, 404, a rejected
    // push) are no transport failures, whatever their text says.
    if (error.kind() != GitError::Kind::other)
        return std::nullopt;
    // The message is the step (which may hold an address), ": " and
    // libgit2's text; only the latter is read.
    const QString message = error.message();
    const qsizetype colon = message.indexOf(QLatin1String(": "));
    return of(error.code(), colon < 0 ? message : message.mid(colon + 2));
}

QString TransportFailure::text() const
{
    const char *context = "TransportFailure";
    switch (kind) {
    case Kind::unreachable:
        return QCoreApplication::translate(context, "Server nicht erreichbar. Bitte die Internetverbindung und die "
                                                    "Adresse des Servers prüfen.");
    case Kind::refused:
        return QCoreApplication::translate(context, "Der Server nimmt keine Verbindung an. Läuft er, und stimmen "
                                                    "Adresse und Port?");
    case Kind::closed:
        return QCoreApplication::translate(context, "Der Server hat die Verbindung unterbrochen. Bitte noch einmal "
                                                    "versuchen.");
    case Kind::timeout:
        return QCoreApplication::translate(context, "Der Server antwortet nicht (Zeitüberschreitung). Bitte später "
                                                    "noch einmal versuchen.");
    case Kind::tls:
        return QCoreApplication::translate(context, "Keine sichere Verbindung zum Server möglich (TLS): Sein "
                                                    "Zertifikat ist ungültig oder nicht vertrauenswürdig.");
    }
    return {};
}

} // namespace Ravelsund
