#pragma once

#include <QWidget>

namespace Ravelsund {

class BodyWarnings;
class EditorController;
class FormatButton;
class MarkdownEditor;
class SiteModel;

// The text of a Markdown or MDX entry: the editor bound to the model's body,
// above it the format bar (or the trash notice for an entry in the trash),
// below it the messages about the text.
class EntryTextEditor : public QWidget
{
    Q_OBJECT

public:
    EntryTextEditor(SiteModel *model, EditorController *controller, QWidget *parent = nullptr);

    MarkdownEditor *editor() const { return m_editor; }
    BodyWarnings *warnings() const { return m_warnings; }
    QWidget *formatBar() const { return m_formatBar; }
    QWidget *trashNotice() const { return m_trashNotice; }

    // Re-reads what the model says about the selected entry (trash, TOML).
    void refresh();

private:
    void refreshMessages();

    SiteModel *m_model;
    MarkdownEditor *m_editor;
    QWidget *m_trashNotice;
    QWidget *m_formatBar;
    FormatButton *m_formatButton;
    BodyWarnings *m_warnings;
};

} // namespace Ravelsund
