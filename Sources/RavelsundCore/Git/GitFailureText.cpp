#include "Git/GitFailureText.h"

#include "Git/GitError.h"
#include "Git/TransportFailure.h"

#include <QCoreApplication>

namespace Ravelsund::GitFailureText {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("GitFailureText", text);
}

} // namespace

// "Abgleich: failed to connect …" → "failed to connect …".
QString detail(const GitError &error)
{
    const QString message = error.message();
    const qsizetype colon = message.indexOf(QLatin1String(": "));
    return colon < 0 ? message : message.mid(colon + 2);
}

FailureText of(const GitError &error)
{
    switch (error.kind()) {
    case GitError::Kind::authentication:
        return {tr("Anmeldung abgelehnt. Bitte den Zugang (Token) prüfen."), detail(error)};
    case GitError::Kind::pushRejected:
        return {tr("Der Server hatte währenddessen schon wieder neuere Änderungen. Bitte noch einmal veröffentlichen."),
                {}};
    case GitError::Kind::forbidden:
        return {tr("Der Server lässt dich hier nicht hochladen (Fehler 403): Du bist angemeldet, dein Zugang darf in "
                   "diesem Repository aber nur lesen. Den Admin bitten, dir Schreibrecht zu geben, oder ein Token mit "
                   "Schreibrecht hinterlegen. Deine Änderungen sind auf diesem Computer gesichert."),
                detail(error)};
    case GitError::Kind::notFound:
        return {tr("Der Server findet das Repository nicht (Fehler 404). Entweder stimmt die Adresse nicht, oder dein "
                   "Konto hat keinen Zugriff; private Repositories erscheinen dann als „nicht gefunden“."),
                detail(error)};
    case GitError::Kind::localChanges:
        return {tr("Das würde ungesicherte Änderungen überschreiben. Bitte erst veröffentlichen oder die Änderung "
                   "verwerfen."),
                {}};
    case GitError::Kind::unmergedBranch:
    case GitError::Kind::other:
        break;
    }
    // The road to the server failed: said in German, libgit2's line below.
    if (const std::optional<TransportFailure> failure = TransportFailure::of(error))
        return {failure->text(), detail(error)};
    return {error.message(), {}};
}

} // namespace Ravelsund::GitFailureText
