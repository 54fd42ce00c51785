#pragma once

#include <QWidget>

class QStackedLayout;

namespace Ravelsund {

class CollectionFieldsView;
class ContentUnavailableView;
class DocumentBanner;
class EditorController;
class EntryTextEditor;
class FieldForm;
class MediaDetailView;
class ProjectFileEditor;
class SiteModel;
class TreeEditor;
class WindowStatusBar;

// The detail column of a site window: from what is selected in the sidebar
// and the list it chooses the editor (the project file editor, the form of
// a data entry, the text of an entry) or a placeholder, and pins the status
// bar under it. It keeps no state of its own beyond the window's one text
// editor controller, shared by every text editor it shows.
class EditorColumn : public QWidget
{
    Q_OBJECT

public:
    enum class Detail {
        CollectionFields,   // the fields of a collection's schema
        PagesPlaceholder,
        MediaDetail,        // the media file selected in the library
        MediaPlaceholder,
        FileEditor,
        ProjectPlaceholder,
        TreeEditor,         // a menu: the tree of its nodes
        Form,               // a data entry or a whole data file: the form alone
        TextEditor,         // a Markdown or MDX entry
        EntryPlaceholder,
    };

    explicit EditorColumn(SiteModel *model, QWidget *parent = nullptr);
    ~EditorColumn() override;

    // What the column shows for the model's current selection.
    static Detail detail(const SiteModel &model);
    Detail currentDetail() const { return m_detail; }

    // The window's text editor controller (format panel, insertions).
    EditorController *textEditor() const { return m_textEditor; }
    WindowStatusBar *statusBar() const { return m_statusBar; }
    // Shown while the open entry's file changed or went away on disk.
    DocumentBanner *banner() const { return m_banner; }
    ContentUnavailableView *placeholder() const { return m_placeholder; }
    // Made when first shown; null before.
    EntryTextEditor *entryTextEditor() const { return m_entryText; }
    ProjectFileEditor *fileEditor() const { return m_fileEditor; }
    FieldForm *form() const { return m_form; }
    TreeEditor *treeEditor() const { return m_treeEditor; }
    MediaDetailView *mediaDetail() const { return m_mediaDetail; }
    CollectionFieldsView *collectionFields() const { return m_collectionFields; }

private:
    void refresh();

    SiteModel *m_model;
    EditorController *m_textEditor;
    QStackedLayout *m_stack;
    ContentUnavailableView *m_placeholder;
    CollectionFieldsView *m_collectionFields = nullptr;
    EntryTextEditor *m_entryText = nullptr;
    ProjectFileEditor *m_fileEditor = nullptr;
    FieldForm *m_form = nullptr;
    TreeEditor *m_treeEditor = nullptr;
    MediaDetailView *m_mediaDetail = nullptr;
    WindowStatusBar *m_statusBar;
    DocumentBanner *m_banner;
    Detail m_detail = Detail::EntryPlaceholder;
};

} // namespace Ravelsund
