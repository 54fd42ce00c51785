// The component library window over a library of 500 components (each with
// a doc comment, props, a shared helper, a few of their own files and npm
// imports; every tenth imports another component): opening the window
// until its list and the first component's details stand, reloading it,
// and the removal question's list of files, which traces every component.
// Goals: opening ≤ 300 ms, the question's file list ≤ 200 ms.
#include "Components/ComponentLibraryWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int componentCount = 500;

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The library, made once per run in a temporary folder.
const QString &library()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString root = dir.filePath(QStringLiteral("Bibliothek"));
        put(root + "/lib/format.ts", "import clsx from 'clsx';\nexport const format = (s: string) => s;\n");
        put(root + "/ravelsund-library.json",
            "{\n  \"packages\" : {\n    \"clsx\" : \"^2.1.1\",\n    \"react\" : \"^19.1.0\"\n  }\n}");
        for (int i = 0; i < componentCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray folder = "components/group" + QByteArray::number(i % 20) + "/";
            QByteArray text = "---\n/** Komponente " + n + " zeigt eine Karte mit Titel, Bild und Text. */\n"
                              "import { format } from '../../lib/format';\n"
                              "import { helper } from './helper" + n + "';\n"
                              "import './style" + n + ".css';\n"
                              "import { useState } from 'react';\n";
            if (i % 10 == 1)
                text += "import Other from './Item" + QByteArray::number(i - 1) + ".astro';\n";
            text += "interface Props {\n  /** Überschrift */\n  title: string;\n  subtitle?: string;\n"
                    "  count?: number;\n}\nconst { title, subtitle, count = 3 } = Astro.props;\n"
                    "const posts = await getCollection('blog');\n---\n<article><h2>{title}</h2></article>\n";
            put(root + u'/' + folder + "Item" + n + ".astro", text);
            put(root + u'/' + folder + "helper" + n + ".ts", "export const helper = 1;\n");
            put(root + u'/' + folder + "style" + n + ".css", "article { margin: 0; }\n");
        }
        return root;
    }();
    return root;
}

void openingTheWindowWith500Components(benchmark::State &state)
{
    QSettings().setValue(QStringLiteral("components.library"), library());
    std::size_t listed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ComponentLibraryWindow window;
        window.show();
        QApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        listed = window.components().size();
    }
    state.counters["components"] = double(listed);
}
BENCHMARK(openingTheWindowWith500Components)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void reloadingTheWindow(benchmark::State &state)
{
    QSettings().setValue(QStringLiteral("components.library"), library());
    ComponentLibraryWindow window;
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.reload();
        QApplication::processEvents();
    }
}
BENCHMARK(reloadingTheWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void theRemovalQuestionsFileList(benchmark::State &state)
{
    ComponentInfo info;
    info.name = QStringLiteral("Item250");
    info.path = QStringLiteral("components/group10/Item250.astro");
    qsizetype lines = 0;
    for (auto _ : state) {
        const QString message = ComponentLibraryWindow::removalMessage(info, library());
        lines = message.count(u'\n');
        benchmark::DoNotOptimize(message);
    }
    state.counters["messageLines"] = double(lines);
}
BENCHMARK(theRemovalQuestionsFileList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
