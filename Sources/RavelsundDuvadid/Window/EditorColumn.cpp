#include "Window/EditorColumn.h"

#include "Collections/CollectionFieldsView.h"
#include "Editors/EditorController.h"
#include "Editors/FieldForm.h"
#include "Editors/MarkdownEditor.h"
#include "Editors/TreeEditor.h"
#include "Media/MediaDetailView.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Platform/ContentUnavailableView.h"
#include "Window/DocumentBanner.h"
#include "Window/EntryTextEditor.h"
#include "Window/ProjectFileEditor.h"
#include "Window/WindowStatusBar.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace Ravelsund {

EditorColumn::EditorColumn(SiteModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_textEditor(new EditorController(this))
{
    setObjectName(QStringLiteral("editorColumn"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_banner = new DocumentBanner(m_model, this);
    layout->addWidget(m_banner);
    auto *pages = new QWidget(this);
    m_stack = new QStackedLayout(pages);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new ContentUnavailableView(pages);
    m_stack->addWidget(m_placeholder);
    layout->addWidget(pages, 1);
    m_statusBar = new WindowStatusBar(m_model, this);
    layout->addWidget(m_statusBar);

    for (auto signal : {&SiteModel::sidebarSelectionChanged, &SiteModel::selectedEntryChanged,
                        &SiteModel::selectedFileChanged, &SiteModel::schemasChanged, &SiteModel::loadedTextChanged})
        connect(m_model, signal, this, &EditorColumn::refresh);
    connect(m_model->media(), &SiteMedia::selectedMediaChanged, this, &EditorColumn::refresh);
    refresh();
}

EditorColumn::~EditorColumn() = default;

EditorColumn::Detail EditorColumn::detail(const SiteModel &model)
{
    const std::optional<SidebarItem> &item = model.sidebarSelection();
    using Kind = SidebarItem::Kind;
    if (item && item->kind == Kind::CollectionInfo)
        return Detail::CollectionFields;
    if (item && item->kind == Kind::Pages)
        return Detail::PagesPlaceholder;
    if (item && item->kind == Kind::Media)
        return model.media()->selectedMedia() ? Detail::MediaDetail : Detail::MediaPlaceholder;
    if (model.selectedFile())
        return Detail::FileEditor;
    if (item && item->kind == Kind::Project)
        return Detail::ProjectPlaceholder;
    const std::optional<QString> &entry = model.selectedEntry();
    if (!entry)
        return Detail::EntryPlaceholder;
    if (model.treeShape())
        return Detail::TreeEditor;
    if (model.isDataEntry() || model.isDocumentEntry())
        return Detail::Form;
    return Detail::TextEditor;
}

void EditorColumn::refresh()
{
    m_detail = detail(*m_model);
    QWidget *page = m_placeholder;
    switch (m_detail) {
    case Detail::CollectionFields:
        if (!m_collectionFields) {
            m_collectionFields = new CollectionFieldsView(m_model, m_stack->parentWidget());
            m_stack->addWidget(m_collectionFields);
        }
        m_collectionFields->setCollection(m_model->sidebarSelection()->name);
        page = m_collectionFields;
        break;
    case Detail::PagesPlaceholder:
        m_placeholder->setContent(QStringLiteral("globe"), tr("Keine Seite gewählt"),
                                  tr("Wähle in der Mitte eine Seite. Einträge öffnen im Formular, feste Seiten als "
                                     "Datei im Projekt."));
        break;
    case Detail::MediaDetail:
        if (!m_mediaDetail) {
            m_mediaDetail = new MediaDetailView(m_model, m_stack->parentWidget());
            m_stack->addWidget(m_mediaDetail);
        }
        if (m_mediaDetail->path() != *m_model->media()->selectedMedia())
            m_mediaDetail->setPath(*m_model->media()->selectedMedia());
        page = m_mediaDetail;
        break;
    case Detail::MediaPlaceholder:
        m_placeholder->setContent(QStringLiteral("photo"), tr("Keine Datei gewählt"),
                                  tr("Wähle in der Mitte eine Datei, um zu sehen, wo sie verwendet wird."));
        break;
    case Detail::FileEditor:
        if (!m_fileEditor) {
            m_fileEditor = new ProjectFileEditor(m_model, m_textEditor, m_stack->parentWidget());
            m_stack->addWidget(m_fileEditor);
        }
        page = m_fileEditor;
        break;
    case Detail::ProjectPlaceholder:
        m_placeholder->setContent(QStringLiteral("doc.plaintext"), tr("Keine Datei gewählt"),
                                  tr("Wähle in der Liste eine Datei oder lege mit + eine neue an."));
        break;
    case Detail::TreeEditor:
        if (!m_treeEditor) {
            m_treeEditor = new TreeEditor(m_model, m_stack->parentWidget());
            m_stack->addWidget(m_treeEditor);
        }
        // A menu in a TOML file can only be read.
        m_treeEditor->setEnabled(!m_model->isTOMLEntry());
        page = m_treeEditor;
        break;
    case Detail::Form:
        if (!m_form) {
            m_form = new FieldForm(m_model, m_stack->parentWidget());
            m_form->setObjectName(QStringLiteral("detailForm"));
            m_stack->addWidget(m_form);
        }
        page = m_form;
        break;
    case Detail::TextEditor:
        if (!m_entryText) {
            m_entryText = new EntryTextEditor(m_model, m_textEditor, m_stack->parentWidget());
            m_stack->addWidget(m_entryText);
        }
        page = m_entryText;
        break;
    case Detail::EntryPlaceholder:
        m_placeholder->setContent(QStringLiteral("doc.text"), tr("Kein Eintrag gewählt"), tr("Wähle links einen Eintrag."));
        break;
    }
    m_stack->setCurrentWidget(page);
    // The window's commands act on the text editor that is shown.
    if (page == m_entryText)
        m_textEditor->setTextView(m_entryText->editor()->textView());
    else if (page == m_fileEditor)
        m_fileEditor->claimController();
    else
        m_textEditor->setTextView(nullptr);
}

} // namespace Ravelsund
