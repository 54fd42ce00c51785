#include "Tooling/SyncFailure.h"

#include "Tooling/OutputPattern.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace Ravelsund {

namespace {

using Kind = SyncFailure::Kind;

// In this order: the cause of a failed fetch names the connection
// ("getaddrinfo ENOTFOUND api.example.org") better than Node's "fetch
// failed" above it.
const std::array<OutputPattern<Kind>, 3> &patterns()
{
    // clang-format off
    static const std::array<OutputPattern<Kind>, 3> all{{
        {Kind::offline, R"(\bENOTFOUND\b|\bEAI_AGAIN\b|getaddrinfo|\bECONNREFUSED\b|\bECONNRESET\b|\bETIMEDOUT\b|\bENETUNREACH\b|\bEHOSTUNREACH\b|UND_ERR_CONNECT_TIMEOUT|Connect Timeout Error)"},
        {Kind::offline, R"(\bfetch failed\b)"},
        {Kind::entryData, R"(InvalidContentEntryDataError|InvalidContentEntryFrontmatterError|does not match collection schema)"},
    }};
    // clang-format on
    return all;
}

const char *const context = "SyncFailure";

} // namespace

SyncFailure SyncFailure::of(int exitStatus, const QStringList &output)
{
    const auto [kind, detail] = OutputPattern<Kind>::classify(patterns(), output, Kind::other, 240);
    return SyncFailure{kind, exitStatus, detail, output.mid(std::max<qsizetype>(0, output.size() - tailLines))};
}

QString SyncFailure::text(Occasion occasion) const
{
    // For each kind: what failed and what to do while a site opens, and what
    // to do when the refresh after a change of the configuration failed.
    struct Texts
    {
        Kind kind;
        const char *opening;
        const char *refresh;
    };
    // clang-format off
    static constexpr std::array<Texts, 3> texts{{
        {Kind::offline, QT_TRANSLATE_NOOP("SyncFailure", "astro sync ist fehlgeschlagen (Exit %1): Ein Loader der Website lädt Daten aus dem Internet, und die Website braucht eine Verbindung, um geöffnet zu werden. Bitte die Internetverbindung prüfen und die Website noch einmal öffnen."),
         QT_TRANSLATE_NOOP("SyncFailure", "Ein Loader der Website lädt Daten aus dem Internet, und dafür braucht es eine Verbindung. Bitte die Internetverbindung prüfen und es dann noch einmal versuchen.")},
        {Kind::entryData, QT_TRANSLATE_NOOP("SyncFailure", "astro sync ist fehlgeschlagen (Exit %1): Ein Eintrag passt nicht zum Schema seiner Collection. Bitte den Eintrag aus der genauen Meldung berichtigen (oder die Person fragen, die die Website betreut) und die Website noch einmal öffnen."),
         QT_TRANSLATE_NOOP("SyncFailure", "Ein Eintrag passt nicht zum neuen Schema seiner Collection. Bitte den Eintrag aus der genauen Meldung berichtigen oder content.config.ts prüfen.")},
        {Kind::other, QT_TRANSLATE_NOOP("SyncFailure", "astro sync ist fehlgeschlagen (Exit %1): Die Schemas der Website ließen sich nicht erzeugen. Bitte content.config.ts prüfen oder die Person fragen, die die Website betreut."),
         QT_TRANSLATE_NOOP("SyncFailure", "Bitte content.config.ts prüfen.")},
    }};
    // clang-format on
    static_assert(texts.size() == std::size_t(Kind::other) + 1, "every kind has its texts");
    const auto found = std::find_if(texts.begin(), texts.end(), [this](const Texts &t) { return t.kind == kind; });
    if (occasion == Occasion::opening)
        return QCoreApplication::translate(context, found->opening).arg(exitStatus);
    return QCoreApplication::translate(context, "Claude hat das Schema geändert, aber astro sync ist fehlgeschlagen "
                                                "(Exit %1); die App zeigt noch das alte Schema.")
               .arg(exitStatus) +
           u' ' + QCoreApplication::translate(context, found->refresh);
}

QString SyncFailure::message(Occasion occasion) const
{
    const QString text = failureText(occasion).message();
    return tail.isEmpty() ? text : text + QStringLiteral("\n\n") + tail.join(u'\n');
}

} // namespace Ravelsund
