#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QDialog;
class QToolButton;

namespace Ravelsund {

class BodyWarnings;
class EditorController;
class FormatButton;
class MarkdownEditor;
class MediaLibraryView;
class MediaStrip;
class SiteModel;

// The text of a Markdown or MDX entry: the editor bound to the model's body,
// above it the format bar (or the trash notice for an entry in the trash),
// below it the messages about the text and the media strip. Media reach the
// text four ways (the library picker, the strip, the file chooser and files
// dropped on the text), each inserting only into the entry it was meant for.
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

    MediaStrip *mediaStrip() const { return m_strip; }
    QToolButton *libraryButton() const { return m_libraryButton; }
    QToolButton *fileButton() const { return m_fileButton; }
    QToolButton *mediaMenuButton() const { return m_mediaMenu; }
    // The open library picker (a sheet), if any.
    QDialog *librarySheet() const;

    // Inserts the Markdown of the references as lines of their own at the
    // index, one undo step ("Bild einfügen" / "Dateien einfügen").
    void insertMedia(const QStringList &references, qsizetype index);
    // The start of the text's selection (0 without a text view).
    qsizetype caret() const;
    // The four roads: the library picker, the file chooser, an import of
    // files (chooser or drop) inserted at an index or the caret afterwards.
    void openLibraryPicker();
    void chooseFiles();
    void importAndInsert(const QStringList &files, std::optional<qsizetype> index);
    // A pick from the library sheet: closes it and inserts the reference.
    void pickFromLibrary(const QString &path);

private:
    void refreshMessages();
    void refreshMediaControls();
    void showStrip(bool show);
    static QCoro::Task<> runImport(QPointer<EntryTextEditor> self, SiteModel *model, QString entry, QStringList files,
                                   std::optional<qsizetype> index);

    SiteModel *m_model;
    MarkdownEditor *m_editor;
    QWidget *m_trashNotice;
    QWidget *m_formatBar;
    FormatButton *m_formatButton;
    BodyWarnings *m_warnings;
    QToolButton *m_libraryButton;
    QToolButton *m_fileButton;
    QToolButton *m_mediaMenu;
    QWidget *m_bottom;
    MediaStrip *m_strip = nullptr;
    QPointer<QDialog> m_librarySheet;
    QString m_sheetEntry; // the entry the library sheet was opened for
};

} // namespace Ravelsund
