#include "Tooling/SyncFailure.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

using Kind = SyncFailure::Kind;
using Occasion = SyncFailure::Occasion;

// Astro 5's own reports of a failed sync (taken from real runs): a loader
// that fetches from a server it cannot reach, by name or by connection; an
// entry that does not fit its schema; a configuration that does not load.
const struct Case
{
    const char *name;
    const char *output;
    Kind kind;
    const char *detail;
} cases[] = {
    {"unknown host",
     "11:36:56 [content] Syncing content\n"
     "fetch failed\n"
     "  Location:\n"
     "    /home/anna/Sites/doku/src/content.config.ts:38:22\n"
     "  Stack trace:\n"
     "    at node:internal/deps/undici/undici:14976:13\n"
     "    at async loader (/home/anna/Sites/doku/src/content.config.ts:38:22)\n"
     "    at async Promise.all (index 2)\n"
     "  Caused by:\n"
     "  getaddrinfo ENOTFOUND api.github.com\n"
     "    at GetAddrInfoReqWrap.onlookupall [as oncomplete] (node:dns:120:26)",
     Kind::offline, "getaddrinfo ENOTFOUND api.github.com"},
    {"refused connection",
     "11:36:56 [content] Syncing content\n"
     "fetch failed\n"
     "  Stack trace:\n"
     "    at node:internal/deps/undici/undici:14976:13\n"
     "  Caused by:\n"
     "  connect ECONNREFUSED 127.0.0.1:45679\n"
     "    at TCPConnectWrap.afterConnect [as oncomplete] (node:net:1611:16)",
     Kind::offline, "connect ECONNREFUSED 127.0.0.1:45679"},
    {"fetch failed without its cause", "11:36:56 [content] Syncing content\nfetch failed\n  Stack trace:\n    at x (y.js:1:1)",
     Kind::offline, "fetch failed"},
    {"entry against its schema",
     "12:00:01 [content] Syncing content\n"
     "[InvalidContentEntryDataError] blog → hallo-welt data does not match collection schema.\n"
     "  title: Required\n"
     "  Hint:\n"
     "    See https://docs.astro.build/en/guides/content-collections/ for more information on content schemas.",
     Kind::entryData, "[InvalidContentEntryDataError] blog → hallo-welt data does not match collection schema."},
    {"configuration that does not load",
     "12:00:01 [content] Syncing content\n"
     "[ERROR] [vite] x Build failed in 12ms\n"
     "kaputt is not defined\n"
     "  Stack trace:\n"
     "    at /site/src/content.config.ts:1:32",
     Kind::other, "[ERROR] [vite] x Build failed in 12ms"},
};

} // namespace

TEST(SyncFailure, SaysWhatFailedAndWhatToDoWithAstrosLineAndTheOutputBelow)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList output = QString::fromUtf8(c.output).split(u'\n');
        const SyncFailure failure = SyncFailure::of(1, output);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(failure.tail, output.mid(std::max<qsizetype>(0, output.size() - 8)));
        for (const Occasion occasion : {Occasion::opening, Occasion::refresh}) {
            const QString message = failure.message(occasion);
            // The German text, then Astro's line, then the output's end.
            EXPECT_EQ(message, failure.text(occasion) + "\n\nGenaue Meldung: " + QString::fromUtf8(c.detail) + "\n\n"
                                   + failure.tail.join('\n'));
            EXPECT_TRUE(message.contains("(Exit 1)"));
        }
    }
}

TEST(SyncFailure, ALoaderThatNeedsTheInternetSaysSoWhereverTheSyncRan)
{
    const SyncFailure offline = SyncFailure::of(1, {"fetch failed", "  getaddrinfo ENOTFOUND api.github.com"});
    EXPECT_EQ(offline.text(Occasion::opening),
              "astro sync ist fehlgeschlagen (Exit 1): Ein Loader der Website lädt Daten aus dem Internet, und die "
              "Website braucht eine Verbindung, um geöffnet zu werden. Bitte die Internetverbindung prüfen und die "
              "Website noch einmal öffnen.");
    EXPECT_EQ(offline.text(Occasion::refresh),
              "Claude hat das Schema geändert, aber astro sync ist fehlgeschlagen (Exit 1); die App zeigt noch das "
              "alte Schema. Ein Loader der Website lädt Daten aus dem Internet, und dafür braucht es eine "
              "Verbindung. Bitte die Internetverbindung prüfen und es dann noch einmal versuchen.");
    // Each kind has its own advice at each occasion.
    QStringList texts;
    for (const Kind kind : {Kind::offline, Kind::entryData, Kind::other})
        for (const Occasion occasion : {Occasion::opening, Occasion::refresh}) {
            const QString text = SyncFailure{kind, 3, {}, {}}.text(occasion);
            EXPECT_FALSE(texts.contains(text)) << text.toStdString();
            EXPECT_TRUE(text.contains("(Exit 3)"));
            texts << text;
        }
    // A sync that said nothing: the text alone.
    EXPECT_EQ(SyncFailure::of(2, {}).message(Occasion::opening), SyncFailure::of(2, {}).text(Occasion::opening));
}
