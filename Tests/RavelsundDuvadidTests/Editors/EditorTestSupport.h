#pragma once

#include "Editors/EditorController.h"
#include "Editors/FileDropTextView.h"
#include "Editors/MarkdownEditor.h"

#include <QObject>
#include <QString>
#include <QTest>

namespace Ravelsund::Testing {

// A string property that announces every change, as the site model's body
// and file text do.
class TextSource : public QObject
{
    Q_OBJECT

public:
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        ++writes;
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged();
    }
    int writes = 0;

signals:
    void textChanged();

private:
    QString m_text;
};

// An editor on screen (offscreen platform), bound to a source, with focus.
struct EditorFixture
{
    EditorController controller;
    MarkdownEditor editor{&controller};
    TextSource source;

    explicit EditorFixture(const QString &text = {}, bool show = true)
    {
        source.setText(text);
        editor.bindText(&source, &TextSource::textChanged, [this] { return source.text(); },
                        [this](const QString &t) { source.setText(t); });
        editor.resize(600, 400);
        if (show) {
            editor.show();
            (void)QTest::qWaitForWindowExposed(&editor);
            editor.activateWindow();
            editor.textView()->setFocus();
        }
    }

    FileDropTextView *view() { return editor.textView(); }
    int undoSteps() { return view()->document()->availableUndoSteps(); }
};

} // namespace Ravelsund::Testing
