#include "Tooling/InstallFailure.h"

#include "Tooling/OutputPattern.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <utility>

namespace Ravelsund {

namespace {

using Kind = InstallFailure::Kind;

// In this order: a corepack refusal or a version conflict may mention a
// fetch on the way, a 401 may say "not found" as well.
const std::array<OutputPattern<Kind>, 7> &patterns()
{
    // clang-format off
    static const std::array<OutputPattern<Kind>, 7> all{{
        {Kind::signature, R"(Cannot find matching keyid|signature (does not match|verification)|invalid signature)"},
        {Kind::conflict, R"(ERESOLVE|ERR_PNPM_PEER_DEP_ISSUES|could not resolve dependency|unable to resolve dependency tree|conflicting peer dependency)"},
        {Kind::unauthorized, R"(\bE401\b|\b401 Unauthorized\b|ERR_PNPM_FETCH_401|Incorrect or missing password|authentication required|\b401\b.*\b(GET|PUT)\b)"},
        {Kind::notFound, R"(\bE404\b|\b404 Not Found\b|ERR_PNPM_FETCH_404|is not in (this|the npm) registry|No matching version found|ETARGET)"},
        {Kind::unreachable, R"(\bENOTFOUND\b|\bEAI_AGAIN\b|getaddrinfo)"},
        {Kind::refused, R"(\bECONNREFUSED\b|connection refused)"},
        {Kind::timeout, R"(\bETIMEDOUT\b|\bESOCKETTIMEDOUT\b|ERR_SOCKET_TIMEOUT|UND_ERR_CONNECT_TIMEOUT|Connect Timeout Error|network timeout|socket timeout|timed out)"},
    }};
    // clang-format on
    return all;
}

} // namespace

InstallFailure InstallFailure::of(int exitStatus, const QStringList &output)
{
    // Unknown: the first error report, else the last line that is no noise.
    const auto [kind, detail] = OutputPattern<Kind>::classify(patterns(), output, Kind::other, 200);
    return InstallFailure{kind, exitStatus, detail};
}

QString InstallFailure::text() const
{
    // What happened and what to do next, for each kind.
    // clang-format off
    static constexpr std::array<std::pair<Kind, const char *>, 8> texts{{
        {Kind::unreachable, QT_TRANSLATE_NOOP("InstallFailure", "Die Pakete ließen sich nicht laden: Der Paket-Server ist nicht erreichbar (Name unbekannt). Bitte die Internetverbindung prüfen und noch einmal versuchen.")},
        {Kind::refused, QT_TRANSLATE_NOOP("InstallFailure", "Die Pakete ließen sich nicht laden: Der Paket-Server nimmt keine Verbindung an. Bitte die Internetverbindung (und einen Proxy, falls eingerichtet) prüfen und noch einmal versuchen.")},
        {Kind::timeout, QT_TRANSLATE_NOOP("InstallFailure", "Die Pakete ließen sich nicht laden: Der Paket-Server antwortet nicht (Zeitüberschreitung). Bitte später noch einmal versuchen.")},
        {Kind::unauthorized, QT_TRANSLATE_NOOP("InstallFailure", "Der Paket-Server verlangt eine Anmeldung (Fehler 401). Bitte die Person fragen, die die Website betreut: Die Zugangsdaten für die Pakete (.npmrc) fehlen oder stimmen nicht.")},
        {Kind::notFound, QT_TRANSLATE_NOOP("InstallFailure", "Ein Paket der Website gibt es auf dem Paket-Server nicht (Fehler 404). Bitte die Person fragen, die die Website betreut: Name oder Version in package.json stimmen nicht.")},
        {Kind::signature, QT_TRANSLATE_NOOP("InstallFailure", "Corepack konnte den Paketmanager nicht prüfen (unbekannte Signatur): Corepack ist zu alt. Bitte Node.js aktualisieren oder „npm install -g corepack@latest“ ausführen und noch einmal versuchen.")},
        {Kind::conflict, QT_TRANSLATE_NOOP("InstallFailure", "Die Pakete der Website passen nicht zusammen (ERESOLVE): Zwei verlangen unvereinbare Versionen. Bitte die Person fragen, die die Website betreut; die Versionen in package.json müssen zueinander passen.")},
        {Kind::other, QT_TRANSLATE_NOOP("InstallFailure", "Installieren der Pakete ist fehlgeschlagen (Exit %1). Bitte die Internetverbindung prüfen und noch einmal versuchen; hilft das nicht, die Person fragen, die die Website betreut.")},
    }};
    // clang-format on
    static_assert(texts.size() == std::size_t(Kind::other) + 1, "every kind has its text");
    const auto found =
        std::find_if(texts.begin(), texts.end(), [this](const auto &pair) { return pair.first == kind; });
    const QString text = QCoreApplication::translate("InstallFailure", found->second);
    return kind == Kind::other ? text.arg(exitStatus) : text;
}

} // namespace Ravelsund
