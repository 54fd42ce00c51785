// The editor as a person uses it, on a 200 KB Markdown entry and a 200 KB
// TypeScript file, in an offscreen window: opening the text styled (or
// coloured) and drawn, and one keystroke (the edit, the restyle or recolour
// of what it changed, the binding written, the screen drawn).
#include "BenchmarkTexts.h"
#include "Editors/EditorController.h"
#include "Editors/FileDropTextView.h"
#include "Editors/MarkdownEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

struct Editor
{
    EditorController controller;
    MarkdownEditor editor{&controller};
    QString written;

    explicit Editor(bool markdown)
    {
        editor.setMarkdown(markdown);
        if (!markdown)
            editor.setCodeLanguage(SyntaxLanguage::typescript);
        QObject::connect(&editor, &MarkdownEditor::textEdited, [this](const QString &text) { written = text; });
        editor.resize(900, 800);
        editor.show();
        QApplication::processEvents();
    }

    void draw() { editor.textView()->viewport()->repaint(); }
};

const QString &markdownText()
{
    static const QString text = BenchmarkTexts::longDocument();
    return text;
}

const QString &typeScriptText()
{
    static const QString text = BenchmarkTexts::typeScriptSource(200 * 1024);
    return text;
}

// Each iteration opens the text anew (it alternates with a text one letter
// longer, so the editor really replaces it).
void open(benchmark::State &state, bool markdown)
{
    Editor e(markdown);
    const QString texts[] = {markdown ? markdownText() : typeScriptText(),
                             (markdown ? markdownText() : typeScriptText()) + QStringLiteral("x")};
    int which = 0;
    for (auto _ : state) {
        e.editor.setText(texts[which]);
        e.draw();
        which = 1 - which;
    }
    state.counters["characters"] = double(texts[0].size());
}

void BM_OpenMarkdownStyled(benchmark::State &state)
{
    open(state, true);
}
BENCHMARK(BM_OpenMarkdownStyled)->Unit(benchmark::kMillisecond);

void BM_OpenTypeScriptColoured(benchmark::State &state)
{
    open(state, false);
}
BENCHMARK(BM_OpenTypeScriptColoured)->Unit(benchmark::kMillisecond);

// One keystroke per iteration, in the middle of the text and on screen:
// iterations alternate between typing a letter and deleting it again.
void keystroke(benchmark::State &state, bool markdown)
{
    Editor e(markdown);
    const QString &text = markdown ? markdownText() : typeScriptText();
    e.editor.setText(text);
    FileDropTextView *view = e.editor.textView();
    const qsizetype at = text.indexOf(markdown ? QStringLiteral("Punkt zwei") : QStringLiteral("filtered.sort"),
                                      text.size() / 2) + 3;
    view->selectRange({at, 0});
    view->centerCursor();
    view->setFocus();
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("x"));
        QApplication::sendEvent(view, &press);
        e.draw();
        typed = !typed;
    }
    if (e.written.size() != text.size() && e.written.size() != text.size() + 1)
        state.SkipWithError("the keystrokes did not reach the binding");
}

void BM_KeystrokeMarkdown(benchmark::State &state)
{
    keystroke(state, true);
}
BENCHMARK(BM_KeystrokeMarkdown)->Unit(benchmark::kMillisecond);

void BM_KeystrokeTypeScript(benchmark::State &state)
{
    keystroke(state, false);
}
BENCHMARK(BM_KeystrokeTypeScript)->Unit(benchmark::kMillisecond);

} // namespace
