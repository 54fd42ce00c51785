/*
 * Holds back a Git site's transfers after the server refused its access. The refusedAccount of the
 * open site is the one flag: holdsForAccess reports it to a caller, and enterAccess turns it into
 * a request for new credentials.
 */
#include "Model/Git/GitWorkspace.h"

#include "Model/SiteModel.h"

#include <QUuid>

namespace Ravelsund {

QString GitWorkspace::accessHeldStatus()
{
    return tr("Auf diesem Computer gesichert, Hochladen angehalten: Der Server hat den Zugang abgelehnt.");
}

QString GitWorkspace::accessHeldAdvice(const QString &account)
{
    const QString refused = account.isEmpty()
                                ? tr("Der Server hat den Zugang abgelehnt.")
                                : tr("Der Server hat den Zugang für das Konto „%1“ abgelehnt.").arg(account);
    return refused + u' '
           + tr("Ravelsund schickt ihn nicht noch einmal: Abgleichen und Veröffentlichen warten, bis unter „Zugang "
                "eingeben …“ ein neuer eingetragen ist. Deine Änderungen werden weiter auf diesem Computer gesichert.");
}

bool GitWorkspace::holdsForAccess(bool asked)
{
    if (!m_open.refusedAccount)
        return false;
    m_model.setStatus(accessHeldStatus());
    // Without asked only the status line changes; the full advice is set as an error only for a
    // caller that passes true.
    if (asked)
        m_model.setErrorMessage(accessHeldAdvice(*m_open.refusedAccount));
    return true;
}

void GitWorkspace::enterAccess()
{
    const std::optional<QString> root = m_model.root();
    if (!root || !m_open.origin || !m_open.refusedAccount)
        return;
    const QString &account = *m_open.refusedAccount;
    // An empty name means the account is unknown and becomes no account. No new origin is set,
    // since the address stays.
    setPendingAccess(AccessRequest{QUuid::createUuid(), *root, *m_open.origin, std::nullopt,
                                   account.isEmpty() ? std::nullopt : std::optional(account)});
}

} // namespace Ravelsund
