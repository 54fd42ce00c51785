/*
 * Works through a batch of changed addresses: the menus are relinked first, one change after
 * another, and the entries that still link to an old address are then listed in the error message.
 * The result is the text for the status, empty when no menu item was pointed elsewhere. Another
 * site may open during the awaits, and then nothing is reported.
 */
#include "Model/Menus/MenuLinks.h"

#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "SiteStructure/SiteRoutes.h"

#include <algorithm>

namespace Ravelsund {

QCoro::Task<QString> MenuLinks::followAddressChanges(std::vector<AddressChange> changes)
{
    std::vector<AddressChange> real;
    for (AddressChange &change : changes) {
        // Compared by route key, the form the back-links are looked up with below, so a change
        // that leaves the key alone is dropped here.
        if (SiteRoutes::key(change.from) != SiteRoutes::key(change.to))
            real.push_back(std::move(change));
    }
    if (real.empty())
        co_return QString();

    int total = 0;
    QStringList failures;
    // Taken before the first await, to tell afterwards whether the same site is still open.
    const quint64 site = m_model.siteIdentity();
    for (const AddressChange &change : real)
        total += co_await relinkMenus(change.from, change.to, &failures);
    // Another site opened meanwhile: its back-links say nothing of these.
    if (!m_model.isOpenSite(site))
        co_return QString();

    // What still links to an old address, apart from the changed entries
    // themselves and the menus just relinked.
    QSet<QString> skipped;
    for (const MenuRef &menu : m_model.menus())
        skipped.insert(menu.id);
    for (const AddressChange &change : real)
        skipped.insert(change.file);
    QStringList lines;
    for (const AddressChange &change : real) {
        const auto linking = m_model.openSite().backlinks.find(SiteRoutes::key(change.from));
        if (linking == m_model.openSite().backlinks.end())
            continue;
        for (const QString &path : linking->second) {
            if (skipped.contains(path))
                continue;
            // The path stands in as the name when no entry has it.
            QString name = path;
            for (const auto &[collection, list] : m_model.entries()) {
                const auto entry = std::find_if(list.begin(), list.end(),
                                                [&](const EntryRef &e) { return e.relativePath == path; });
                if (entry != list.end()) {
                    name = entry->title;
                    break;
                }
            }
            lines << QStringLiteral("• ") + name + QStringLiteral(" → ") + change.from;
        }
    }

    // Without such links no notice is set here, and a message changeMenu set for a failed menu is
    // left alone.
    if (!lines.isEmpty()) {
        std::sort(lines.begin(), lines.end());
        // Both addresses go in with one arg call, so a percent sign in the first is not taken for
        // a placeholder.
        QString notice = real.size() == 1
            ? tr("Die Adresse ist jetzt %1. Auf die alte Adresse %2 verlinken noch:\n\n").arg(real[0].to, real[0].from)
            : tr("%1 Adressen haben sich geändert. Auf alte Adressen verlinken noch:\n\n").arg(real.size());
        notice += lines.join(u'\n') + tr("\n\nDiese Links bitte anpassen; die Linkprüfung zeigt sie dort an.");
        // A menu that could not be relinked stays in the notice.
        for (const QString &failure : failures)
            notice += QStringLiteral("\n\n") + failure;
        m_model.setErrorMessage(notice);
    }

    if (total == 0)
        co_return QString();
    if (real.size() == 1)
        co_return tr(" · Menü: %1 Punkte auf %2 umgestellt").arg(QString::number(total), real[0].to);
    co_return tr(" · Menü: %1 Punkte auf neue Adressen umgestellt").arg(total);
}

} // namespace Ravelsund
