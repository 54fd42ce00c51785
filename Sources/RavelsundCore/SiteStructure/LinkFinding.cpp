#include "SiteStructure/LinkFinding.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LinkFinding", text);
}

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// (C++20 deduces this by itself; clang 14 still wants the guide)
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

std::optional<QString> LinkFinding::field() const
{
    for (const QStringView piece : QStringView(path).split(u'/')) {
        if (!piece.isEmpty())
            return piece.toString();
    }
    return std::nullopt;
}

bool LinkFinding::isError() const
{
    return std::holds_alternative<MissingFile>(kind);
}

QString LinkFinding::message() const
{
    // QString::arg with several arguments substitutes in one pass, so a "%1"
    // inside a link stays as written.
    return std::visit(
        Overloaded{
            [&](const Missing &m) {
                return m.suggestion ? tr("Seite %1 gibt es nicht. Gemeint: %2").arg(link, *m.suggestion)
                                    : tr("Seite %1 gibt es nicht").arg(link);
            },
            [&](const TrailingSlash &t) {
                return tr("Link nicht in der Schreibweise der Site, richtig: %1").arg(t.expected);
            },
            [&](const Duplicate &d) {
                return tr("Gleiches Ziel wie Nr. %1 in dieser Liste").arg(QString::number(qint64(d.of) + 1));
            },
            [&](const MissingFile &m) {
                return m.suggestion
                           ? tr("Datei %1 gibt es nicht (%2). Gemeint: %3").arg(link, m.resolved, *m.suggestion)
                           : tr("Datei %1 gibt es nicht (%2)").arg(link, m.resolved);
            },
            [&](const Draft &) { return tr("%1 ist ein Entwurf und erscheint nicht auf der Website").arg(link); },
        },
        kind);
}

} // namespace Ravelsund
