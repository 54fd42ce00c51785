/*
 * Turns a build phase into a German status line, a tooltip and a symbol name, each by a lookup on
 * kind. The switches name every kind and have no default, so a compiler that warns about unhandled
 * enumerators points at all three when a kind is added. The unavailable kind leaves each switch by
 * break and takes the return below it.
 */
#include "Model/Git/BuildPhase.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {

// BuildPhase is a plain struct without its own tr, so the texts are looked up under this fixed
// context; translations filed under another name would not be found.
QString tr(const char *text)
{
    return QCoreApplication::translate("BuildPhase", text);
}

} // namespace

QString BuildPhase::text() const
{
    switch (kind) {
    case Kind::waiting:
        return tr("Build: wartet auf den Server …");
    case Kind::running:
        return tr("Wird veröffentlicht (Build läuft) …");
    case Kind::online:
        return tr("Online");
    case Kind::failed:
        return tr("Build fehlgeschlagen");
    case Kind::notReported:
        return tr("Kein Build-Status vom Server");
    case Kind::unavailable:
        break;
    }
    return tr("Build-Status nicht abrufbar");
}

QString BuildPhase::help() const
{
    switch (kind) {
    case Kind::waiting:
        return tr("Die Änderungen sind beim Server; gleich startet dort der Build.");
    case Kind::running:
        return tr("Der Server baut die Website. Das dauert meist ein paar Minuten.");
    case Kind::online:
        return tr("Der Build beim Server ist durchgelaufen; die Website ist aktuell.");
    case Kind::failed:
        return tr("Die Website zeigt in der Regel weiter den bisherigen Stand.");
    case Kind::notReported:
        return tr("Der Server hat zu diesem Stand keinen Build gemeldet. Ist dort eine CI (z. B. Gitea oder GitHub "
                  "Actions) eingerichtet?");
    case Kind::unavailable:
        break;
    }
    // Only unavailable() fills the reason, and it is shown as it was handed in.
    return reason;
}

QString BuildPhase::symbol() const
{
    switch (kind) {
    case Kind::waiting:
    case Kind::running:
        return QStringLiteral("hourglass");
    case Kind::online:
        return QStringLiteral("checkmark.seal");
    case Kind::failed:
        return QStringLiteral("xmark.octagon");
    case Kind::notReported:
    case Kind::unavailable:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

} // namespace Ravelsund
