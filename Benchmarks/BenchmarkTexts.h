#pragma once

// The long texts the editor benchmarks work on.
#include <QString>

namespace BenchmarkTexts {

// About `minimumSize` UTF-16 units of TypeScript, a chunk of helpers repeated.
inline QString typeScriptSource(qsizetype minimumSize)
{
    static const QString chunk = QStringLiteral(R"(
// Collection helpers, part %1 (Übersicht 😀)
import { getCollection, type CollectionEntry } from "astro:content";

export interface Post%1 {
  title: string;
  date: Date;
  tags?: readonly string[];
  draft: boolean;
}

const PAGE_SIZE_%1 = 10;

export async function listPosts%1(tag: string | undefined, page = 1): Promise<Post%1[]> {
  const entries: CollectionEntry<"blog">[] = await getCollection("blog", ({ data }) => !data.draft);
  const filtered = entries.filter((entry) => (tag ? entry.data.tags?.includes(tag) : true));
  filtered.sort((a, b) => b.data.date.valueOf() - a.data.date.valueOf());
  console.log(`page ${page} of ${Math.ceil(filtered.length / PAGE_SIZE_%1)}`);
  return filtered.slice((page - 1) * PAGE_SIZE_%1, page * PAGE_SIZE_%1).map((entry) => ({
    title: entry.data.title,
    date: new Date(entry.data.date),
    tags: entry.data.tags ?? [],
    draft: false,
  }));
}

export class Paginator%1<T> {
  private readonly items: T[];
  constructor(items: T[], public size: number = PAGE_SIZE_%1) {
    this.items = items;
  }
  get pages(): number {
    return Math.max(1, Math.ceil(this.items.length / this.size));
  }
}
)");
    QString text;
    for (int part = 1; text.size() < minimumSize; ++part)
        text += chunk.arg(part);
    return text;
}

// About 200 KB of Markdown with every construct the colouring knows.
inline QString longDocument()
{
    const QString section = QString::fromUtf8(
        "## Abschnitt %1\n\n"
        "Ein Absatz mit *Betonung*, **starkem Text mit *innerer* Betonung**, ~~gestrichen~~ und `Code`,\n"
        "einem [Link](https://example.org/seite/%1 \"Titel\") und einem Bild ![Alt *Text*](bilder/%1.png).\n"
        "Umlaute wie äöü und ein Emoji 😀 verschieben die Spalten.\n\n"
        "> Ein Zitat über zwei Zeilen\n> mit **Fettdruck**\nund einer trägen Zeile.\n\n"
        "- Punkt eins\n- Punkt zwei mit `code`\n  - eingerückt\n\n"
        "1. erstens\n2. zweitens\n\n"
        "```js\nconst x = %1;\nconsole.log(x);\n```\n\n"
        "    eingerückter Code\n\n"
        "<div class=\"hinweis\">\nHTML-Block\n</div>\n\n"
        "| Spalte | Wert |\n|---|---|\n| a | *b* |\n\n"
        "***\n\n");
    QString text;
    for (int i = 0; text.toUtf8().size() < 200 * 1024; ++i)
        text += section.arg(i);
    return text;
}

} // namespace BenchmarkTexts
