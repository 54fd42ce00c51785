#include "Git/GitError.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

TEST(SiteModelGitAdvice, ExplainWordsEveryKind)
{
    using Kind = GitError::Kind;
    const QString message = "Hochladen: status code: 4xx";
    // libgit2's line follows as the detail, without the step before it.
    const QString detail = "Genaue Meldung: status code: 4xx";
    const std::pair<Kind, QString> cases[] = {
        {Kind::authentication, "Anmeldung abgelehnt. Bitte den Zugang (Token) prüfen.\n\n" + detail},
        {Kind::pushRejected,
         "Der Server hatte währenddessen schon wieder neuere Änderungen. Bitte noch einmal veröffentlichen."},
        {Kind::forbidden,
         "Der Server lässt dich hier nicht hochladen (Fehler 403): Du bist angemeldet, dein Zugang darf in diesem "
         "Repository aber nur lesen. Den Admin bitten, dir Schreibrecht zu geben, oder ein Token mit Schreibrecht "
         "hinterlegen. Deine Änderungen sind auf diesem Computer gesichert.\n\n"
             + detail},
        {Kind::notFound, "Der Server findet das Repository nicht (Fehler 404). Entweder stimmt die Adresse nicht, oder "
                         "dein Konto hat keinen Zugriff; private Repositories erscheinen dann als „nicht gefunden“.\n\n"
                             + detail},
        {Kind::localChanges,
         "Das würde ungesicherte Änderungen überschreiben. Bitte erst veröffentlichen oder die Änderung verwerfen."},
        {Kind::unmergedBranch, message},
        {Kind::other, message},
    };
    for (const auto &[kind, text] : cases)
        EXPECT_EQ(GitWorkspace::explain(GitError(-1, message, kind)), text) << toString(kind).toStdString();
    // Errors of other sorts speak for themselves.
    EXPECT_EQ(GitWorkspace::explain(Error("Schlüsselbund: gesperrt")), Error("Schlüsselbund: gesperrt").description());
    EXPECT_EQ(GitWorkspace::explain(std::runtime_error("kaputt")), "kaputt");
}

} // namespace
