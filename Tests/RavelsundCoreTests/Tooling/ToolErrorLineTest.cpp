#include "Tooling/ToolErrorLine.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(ToolErrorLine, PicksTheLineThatSaysWhatWentWrong)
{
    const struct
    {
        const char *label;
        QStringList output;
        const char *line;
    } cases[] = {
        {"npm cannot resolve",
         {"npm error code ERESOLVE", "npm error ERESOLVE unable to resolve dependency tree", "npm error",
          "npm error While resolving: mein-verein@0.0.1", "npm error Found: typescript@7.0.2",
          "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/x-debug-0.log"},
         "npm error ERESOLVE unable to resolve dependency tree"},
        {"npm offline",
         {"npm error code ENOTFOUND", "npm error syscall getaddrinfo", "npm error errno ENOTFOUND",
          "npm error network request to https://registry.npmjs.org/astro failed, reason: getaddrinfo ENOTFOUND "
          "registry.npmjs.org"},
         "npm error network request to https://registry.npmjs.org/astro failed, reason: getaddrinfo ENOTFOUND "
         "registry.npmjs.org"},
        {"older npm",
         {"npm ERR! code E404", "npm ERR! 404 Not Found - GET https://registry.npmjs.org/nix - Not found"},
         "npm ERR! 404 Not Found - GET https://registry.npmjs.org/nix - Not found"},
        {"astro sync",
         {"12:00:01 [content] Syncing content",
          "[ERROR] [InvalidContentEntryDataError] blog → hallo data does not match collection schema.",
          "  date: Expected type \"date\", received \"string\"", "    at file:///x/node_modules/astro/dist/a.js:1:2"},
         "[ERROR] [InvalidContentEntryDataError] blog → hallo data does not match collection schema."},
        {"create-astro",
         {" astro   Launch sequence initiated.", "▲ error Unable to download template blog"},
         "▲ error Unable to download template blog"},
        {"only a code", {"Zeile 1", "npm error code E401", "npm error"}, "npm error code E401"},
        {"no error named", {"Zeile 1", "Zeile 2", "  ", ""}, "Zeile 2"},
        {"nothing", {"", " "}, ""},
        {"Node", {"node:internal/modules/cjs/loader:1228", "Error: Cannot find module 'astro'"},
         "Error: Cannot find module 'astro'"},
        // The source line a trace quotes is no report, however it names one.
        {"Node's quoted source", {"file:///site/x.mjs:3", "throw new TypeError('Thema fehlt');", "^", "TypeError: Thema fehlt"},
         "TypeError: Thema fehlt"},
        {"Astro refuses this Node", {"Node.js v20.20.2 is not supported by Astro!", "Node.js v20.20.2"},
         "Node.js v20.20.2 is not supported by Astro!"},
        // A warning is no error, even when it names one.
        {"pnpm warns first",
         {" WARN  GET https://registry.npmjs.org/astro error (EAI_AGAIN). Will retry in 10 seconds.",
          " ERR_PNPM_META_FETCH_FAIL  GET https://registry.npmjs.org/astro: getaddrinfo EAI_AGAIN"},
         "ERR_PNPM_META_FETCH_FAIL GET https://registry.npmjs.org/astro: getaddrinfo EAI_AGAIN"},
        {"only a trace", {"Killed", "    at x (y.js:1:1)", "}", "Node.js v20.19.0"}, "Killed"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToolErrorLine::pick(c.output), QString::fromUtf8(c.line)) << c.label;

    const QString long_ = QStringLiteral("npm error ") + QString(300, u'x');
    const QString picked = ToolErrorLine::pick({long_}, 40);
    EXPECT_EQ(picked.size(), 40);
    EXPECT_TRUE(picked.endsWith(u'…'));
}
