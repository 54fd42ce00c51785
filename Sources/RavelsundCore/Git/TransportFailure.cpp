#include "Git/TransportFailure.h"

#include "Git/GitError.h"

#include <QCoreApplication>
#include <QStringList>
#include <git2.h>

#include <algorithm>
#include <array>
#include <utility>

namespace Ravelsund {

namespace {

using Kind = TransportFailure::Kind;

// libgit2 names the step in English; the system's part after it
// (strerror, getaddrinfo) speaks the user's language. In this order: a
// failed secure connection may mention a time-out, a time-out a refusal.
// "Server antwortet nicht" is our own network stream's time limit.
struct Sign
{
    Kind kind;
    int code; // libgit2's code of this kind, or 0
    QStringList parts;
};

const std::array<Sign, 5> &signs()
{
    // clang-format off
    static const std::array<Sign, 5> all{{
        {Kind::tls, GIT_ECERTIFICATE, {QStringLiteral("SSL"), QStringLiteral("TLS"), QStringLiteral("certificate"), QStringLiteral("Zertifikat")}},
        {Kind::timeout, 0, {QStringLiteral("timed out"), QStringLiteral("timeout"), QStringLiteral("Zeitüberschreitung"), QStringLiteral("Wartezeit"), QStringLiteral("antwortet nicht")}},
        {Kind::refused, 0, {QStringLiteral("refused"), QStringLiteral("abgelehnt")}},
        {Kind::closed, GIT_EEOF, {QStringLiteral("unexpected EOF"), QStringLiteral("early EOF"), QStringLiteral("reset by peer"), QStringLiteral("zurückgesetzt"), QStringLiteral("broken pipe"), QStringLiteral("unterbrochen"), QStringLiteral("connection closed"), QStringLiteral("could not read from socket"), QStringLiteral("could not write to socket")}},
        {Kind::unreachable, 0, {QStringLiteral("failed to resolve address"), QStringLiteral("failed to connect"), QStringLiteral("unreachable"), QStringLiteral("nicht erreichbar"), QStringLiteral("No route to host"), QStringLiteral("Keine Route")}},
    }};
    // clang-format on
    return all;
}

} // namespace

std::optional<TransportFailure> TransportFailure::of(int code, const QString &libgit2Text)
{
    for (const Sign &sign : signs()) {
        if ((sign.code != 0 && code == sign.code) ||
            std::any_of(sign.parts.begin(), sign.parts.end(),
                        [&](const QString &part) { return libgit2Text.contains(part, Qt::CaseInsensitive); }))
            return TransportFailure{sign.kind};
    }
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
    // What happened, its meaning in the first words, for each kind.
    // clang-format off
    static constexpr std::array<std::pair<Kind, const char *>, 5> texts{{
        {Kind::unreachable, QT_TRANSLATE_NOOP("TransportFailure", "Server nicht erreichbar. Bitte die Internetverbindung und die Adresse des Servers prüfen.")},
        {Kind::refused, QT_TRANSLATE_NOOP("TransportFailure", "Der Server nimmt keine Verbindung an. Läuft er, und stimmen Adresse und Port?")},
        {Kind::closed, QT_TRANSLATE_NOOP("TransportFailure", "Der Server hat die Verbindung unterbrochen. Bitte noch einmal versuchen.")},
        {Kind::timeout, QT_TRANSLATE_NOOP("TransportFailure", "Der Server antwortet nicht (Zeitüberschreitung). Bitte später noch einmal versuchen.")},
        {Kind::tls, QT_TRANSLATE_NOOP("TransportFailure", "Keine sichere Verbindung zum Server möglich (TLS): Sein Zertifikat ist ungültig oder nicht vertrauenswürdig.")},
    }};
    // clang-format on
    static_assert(texts.size() == std::size_t(Kind::tls) + 1, "every kind has its text");
    const auto found =
        std::find_if(texts.begin(), texts.end(), [this](const auto &pair) { return pair.first == kind; });
    return QCoreApplication::translate("TransportFailure", found->second);
}

} // namespace Ravelsund
