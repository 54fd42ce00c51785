/*
 * Turns a page's origin and build state into the texts and the symbol name of its row in the tree.
 * The functions keep no state and can be called in any order. They test the alternatives of the
 * page's kind one after another, so the order of the tests decides which text wins when several
 * would fit.
 */
#include "Pages/PageRow.h"

#include <QCoreApplication>

namespace Ravelsund::PageRow {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PageRow", text);
}

// Null for a page of another origin and for an entry that is no draft, so callers use the pointer
// as a yes or no.
const SitePage::Entry *draftEntry(const SitePage &page)
{
    const auto *entry = std::get_if<SitePage::Entry>(&page.kind);
    return entry && entry->draft ? entry : nullptr;
}

} // namespace

QString symbol(const SitePage &page)
{
    if (std::holds_alternative<SitePage::File>(page.kind))
        return QStringLiteral("doc.richtext");
    if (std::holds_alternative<SitePage::Entry>(page.kind))
        return QStringLiteral("doc.text");
    if (std::holds_alternative<SitePage::Dynamic>(page.kind))
        return QStringLiteral("square.dashed");
    if (std::holds_alternative<SitePage::Derived>(page.kind))
        return QStringLiteral("doc.text.magnifyingglass");
    // Whatever origin passed the tests above ends here, a newly added alternative included.
    return QStringLiteral("shippingbox");
}

QString title(const SitePageNode &node, const SitePage &page)
{
    // The address goes before the title: the page at "/" is "Startseite" even when it has a title
    // of its own.
    if (page.url == QLatin1String("/"))
        return tr("Startseite");
    return page.title ? *page.title : node.name;
}

QString detail(const SitePage &page)
{
    static const QString dot = QStringLiteral(" · ");
    if (const auto *file = std::get_if<SitePage::File>(&page.kind))
        return page.url + dot + file->path;
    if (const auto *entry = std::get_if<SitePage::Entry>(&page.kind))
        return page.url + dot + entry->collection;
    if (const auto *dynamic = std::get_if<SitePage::Dynamic>(&page.kind))
        return tr("Route für mehrere Seiten · %1").arg(dynamic->file);
    if (const auto *derived = std::get_if<SitePage::Derived>(&page.kind))
        return page.url + dot + derived->file;
    return tr("%1 · nur im Build").arg(page.url);
}

QString help(const SitePage &page)
{
    // The draft is tested before the build state, so a draft the build left out gets this text and
    // not the general one at the end.
    if (draftEntry(page))
        return page.url + tr(" – Entwurf: Der Build erzeugt diese Seite meist nicht.");
    // arg fills in the translated text before the address is joined to it, so a percent sequence
    // in the address is left as it is.
    if (const auto *derived = std::get_if<SitePage::Derived>(&page.kind))
        return page.url + tr(" – Quelle per Textabgleich gefunden (%1): Der Text der Seite steht dort. Bei umgeformtem "
                             "Text kann die Zuordnung danebenliegen.")
                              .arg(derived->file);
    if (std::holds_alternative<SitePage::Built>(page.kind))
        return page.url + tr(" – nur im Build gefunden (Paket oder Hilfsfunktion): Die Quelle ist unbekannt.");
    if (page.build == SitePage::BuildState::notBuilt)
        return page.url + tr(" – der Build erzeugt diese Seite nicht (Filter in der Route, Entwurf oder Fehler).");
    return page.url;
}

QString badge(const SitePage &page)
{
    if (draftEntry(page))
        return tr("Entwurf");
    if (page.build == SitePage::BuildState::notBuilt)
        return tr("nicht im Build");
    return QString();
}

} // namespace Ravelsund::PageRow
