// Speed of the syntax highlighter on a 200 KB TypeScript file: all tokens of
// the file, and one keystroke's incremental update.
#include "BenchmarkTexts.h"
#include "SyntaxHighlighter.h"

#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

const QString &source()
{
    static const QString text = BenchmarkTexts::typeScriptSource(200 * 1024);
    return text;
}

void BM_FullParse(benchmark::State &state)
{
    SyntaxHighlighter highlighter(SyntaxLanguage::typescript);
    for (auto _ : state)
        highlighter.setText(source());
    state.counters["characters"] = double(source().size());
}
BENCHMARK(BM_FullParse)->Unit(benchmark::kMillisecond);

void BM_TokensWholeFile(benchmark::State &state)
{
    SyntaxHighlighter highlighter(SyntaxLanguage::typescript);
    highlighter.setText(source());
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<SyntaxToken> tokens = highlighter.tokens();
        count = tokens.size();
        benchmark::DoNotOptimize(tokens.data());
    }
    state.counters["tokens"] = double(count);
}
BENCHMARK(BM_TokensWholeFile)->Unit(benchmark::kMillisecond);

// One keystroke per iteration: the edit, then the tokens of the lines it
// changed, as the editor's colouring asks for them. Iterations alternate
// between typing a letter into an identifier in the middle of the file and
// deleting it again, so the text stays the same size.
void BM_Keystroke(benchmark::State &state)
{
    SyntaxHighlighter highlighter(SyntaxLanguage::typescript);
    QString text = source();
    highlighter.setText(text);
    const qsizetype at = text.indexOf(QStringLiteral("filtered.sort"), text.size() / 2) + 3;
    auto colourChanged = [&](const SyntaxOffsetSet &changed) {
        for (const SyntaxRange &range : changed.ranges()) {
            const qsizetype start = text.lastIndexOf(u'\n', std::max<qsizetype>(0, range.location - 1)) + 1;
            qsizetype end = text.indexOf(u'\n', range.end());
            end = end < 0 ? text.size() : end;
            benchmark::DoNotOptimize(highlighter.tokens(SyntaxRange{start, end - start}).size());
        }
    };
    bool typed = false;
    for (auto _ : state) {
        if (!typed) {
            text.insert(at, u'x');
            colourChanged(highlighter.applyEdit(text, SyntaxRange{at, 1}, 1));
        } else {
            text.remove(at, 1);
            colourChanged(highlighter.applyEdit(text, SyntaxRange{at, 0}, -1));
        }
        typed = !typed;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

} // namespace
