// The transfer sheet over a library of 500 components (each with a helper
// module, shared utilities, a framework file every tenth, npm imports and a
// collection read) into a site: one change of the choice with 20 components
// ticked, which works out the plan, the missing packages and integrations
// and rebuilds the plan view (goal: 30 ms per change), and the derived
// values alone.

#include "Components/ComponentTransferSheet.h"
#include "Model/SiteModel.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

struct Library
{
    QTemporaryDir folder;
    QString library;
    QString site;
    std::shared_ptr<SiteModel> model;

    Library()
    {
        library = folder.filePath("Bibliothek");
        site = folder.filePath("site");
        QSettings().setValue("components.library", library);
        write(site + "/package.json", R"({"dependencies": {"astro": "5.18.2", "clsx": "^2.1.1"}})");
        write(library + "/lib/shared.ts", "export function cx(...a: string[]) { return a.join(' '); }\n");
        for (int i = 0; i < 500; ++i) {
            const QByteArray n = QByteArray::number(i);
            QByteArray text = "---\n/** Component " + n + " of the library. */\nimport clsx from 'clsx';\n"
                              "import { cx } from '../lib/shared';\nimport { help" + n + " } from '../lib/help" + n +
                              "';\nimport { getCollection } from 'astro:content';\n";
            if (i % 10 == 0) {
                text += "import Widget from './Widget" + n + ".tsx';\n";
                write(library + "/components/Widget" + n + ".tsx",
                      "import { useState } from 'react';\nexport default function W() { return null; }\n");
            }
            text += "interface Props { title: string; tone?: 'a' | 'b' }\nconst posts = await getCollection('blog');\n"
                    "---\n<div class={clsx(cx('c'))}>{help" + n + "()}</div>\n";
            write(library + "/components/Card" + n + ".astro", text);
            write(library + "/lib/help" + n + ".ts",
                  "import nanoid from 'nanoid';\nexport function help" + n + "() { return nanoid(); }\n");
            // Half of the helpers are in the site already, some with other text.
            if (i % 2 == 0)
                write(site + "/src/lib/help" + n + ".ts",
                      i % 4 == 0 ? QByteArray("export const other = 1;\n")
                                 : "import nanoid from 'nanoid';\nexport function help" + n + "() { return nanoid(); }\n");
        }
        model = SiteModel::create();
        model->setRoot(site);
    }
};

Library &library()
{
    static Library shared;
    return shared;
}

void BM_TransferSheetChange(benchmark::State &state)
{
    Library &fixture = library();
    ComponentTransferSheet sheet(ComponentTransferSheet::Direction::intoSite(fixture.model));
    sheet.load();
    if (sheet.components().size() != 500)
        state.SkipWithError("the library does not list 500 components");
    for (int i = 0; i < 20; ++i)
        sheet.setChosen(sheet.components()[size_t(i * 25)].path, true);
    const QString toggled = sheet.components()[7].path;
    bool on = true;
    for (auto _ : state) {
        sheet.setChosen(toggled, on);
        on = !on;
        benchmark::DoNotOptimize(sheet.plan());
    }
    state.counters["items"] = double(sheet.plan() ? sheet.plan()->items.size() : 0);
    state.counters["missingPackages"] = double(sheet.missingPackages().size());
}
BENCHMARK(BM_TransferSheetChange)->Unit(benchmark::kMillisecond);

void BM_TransferDerivedValues(benchmark::State &state)
{
    Library &fixture = library();
    ComponentTransferSheet sheet(ComponentTransferSheet::Direction::intoSite(fixture.model));
    sheet.load();
    QSet<QString> chosen;
    for (int i = 0; i < 20; ++i)
        chosen.insert(sheet.components()[size_t(i * 25)].path);
    for (auto _ : state) {
        const ComponentTransferSheet::Derived derived =
            ComponentTransferSheet::derive(sheet.direction(), sheet.components(), chosen);
        benchmark::DoNotOptimize(derived);
    }
}
BENCHMARK(BM_TransferDerivedValues)->Unit(benchmark::kMillisecond);

} // namespace
