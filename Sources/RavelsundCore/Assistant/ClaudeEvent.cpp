#include "Assistant/ClaudeEvent.h"

namespace Ravelsund {

namespace {
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

QString ClaudeEvent::describe() const
{
    return std::visit(
        Overloaded{
            [](const Started &e) { return QStringLiteral("started(%1, %2)").arg(e.session, e.model); },
            [](const TextDelta &e) { return QStringLiteral("textDelta(%1)").arg(e.text); },
            [](const Text &e) { return QStringLiteral("text(%1)").arg(e.text); },
            [](const Tool &e) { return QStringLiteral("tool(%1, %2, %3)").arg(e.id, e.name, e.detail); },
            [](const Denied &e) { return QStringLiteral("denied(%1, %2)").arg(e.toolID, e.name); },
            [](const Limit &e) { return QStringLiteral("limit(%1)").arg(e.text); },
            [](const Note &e) { return QStringLiteral("note(%1)").arg(e.text); },
            [](const Finished &e) {
                return QStringLiteral("finished(%1, %2, %3, %4)")
                    .arg(e.ok ? QStringLiteral("ok") : QStringLiteral("failed"), e.message,
                         e.session ? *e.session : QStringLiteral("-"),
                         e.seconds ? QString::number(*e.seconds) : QStringLiteral("-"));
            },
        },
        value);
}

} // namespace Ravelsund
