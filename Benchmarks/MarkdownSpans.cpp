// Colouring a long entry body: the editor restyles the whole text after edits.
#include "BenchmarkTexts.h"
#include "EntryDocuments/MarkdownSyntax.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SpansOf200KBDocument(benchmark::State &state)
{
    const QString text = BenchmarkTexts::longDocument();
    size_t count = 0;
    for (auto _ : state) {
        const auto spans = Ravelsund::MarkdownSyntax::spans(text);
        count = spans.size();
        benchmark::DoNotOptimize(spans.data());
    }
    state.counters["bytes"] = double(text.toUtf8().size());
    state.counters["spans"] = double(count);
}
BENCHMARK(BM_SpansOf200KBDocument)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Inputs a user can type that must stay fast: quotes nested 70,000 deep,
// one 80 KB line of many nodes, and rows of stars that nest strong text.
void BM_SpansOfDeepOrLongInput(benchmark::State &state)
{
    QString text;
    switch (state.range(0)) {
    case 0:
        text = QString(QStringLiteral("> ")).repeated(70000) + QStringLiteral("a");
        state.SetLabel("70000 nested quotes");
        break;
    case 1:
        text = QString(QStringLiteral("*a* ")).repeated(20000);
        state.SetLabel("80 KB line of emphasis");
        break;
    case 2:
        text = QStringLiteral("x") + QString(80, u'*') + QStringLiteral("A") + QString(44, u'*') + QStringLiteral("x");
        state.SetLabel("x, 80 stars, A, 44 stars, x");
        break;
    default:
        text = QString(40000, u'*') + QStringLiteral("a") + QString(40000, u'*');
        state.SetLabel("40000 stars each side");
        break;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Ravelsund::MarkdownSyntax::spans(text).size());
}
BENCHMARK(BM_SpansOfDeepOrLongInput)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
