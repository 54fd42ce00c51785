/*
 * Keeps a stack of views in step with the model's sidebar selection. The signal connected in the
 * constructor drives showSelection(), which picks the page from the kind of the selected item and
 * falls back to the entry list. Four pages are built up front, while the media library is created
 * on demand.
 */
#include "Window/ListColumn.h"

#include "Media/MediaLibraryView.h"
#include "Collections/CollectionInfoView.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Pages/PagesView.h"
#include "Window/EntryListView.h"
#include "Window/ProjectFileList.h"

namespace Ravelsund {

ListColumn::ListColumn(SiteModel *model, WindowViewState *state, QWidget *parent)
    : QStackedWidget(parent),
      m_model(model),
      m_entries(new EntryListView(model, state, this)),
      m_files(new ProjectFileList(model, state, this)),
      m_info(new CollectionInfoView(model, this)),
      m_pages(new PagesView(model, this))
{
    setObjectName(QStringLiteral("listColumn"));
    addWidget(m_entries);
    addWidget(m_files);
    addWidget(m_info);
    addWidget(m_pages);
    connect(m_model, &SiteModel::sidebarSelectionChanged, this, &ListColumn::showSelection);
    // The signal reports only later changes, so the selection already in place is applied here.
    showSelection();
}

void ListColumn::showSelection()
{
    const auto &selection = m_model->sidebarSelection();
    if (selection && selection->kind == SidebarItem::Kind::CollectionInfo) {
        m_info->setCollection(selection->name);
        setCurrentWidget(m_info);
        return;
    }
    const bool pages = selection && selection->kind == SidebarItem::Kind::Pages;
    const bool project = selection && selection->kind == SidebarItem::Kind::Project;
    const bool media = selection && selection->kind == SidebarItem::Kind::Media;
    if (media) {
        // The library starts anew each time the media item is chosen.
        if (!m_media) {
            m_media = new MediaLibraryView(m_model, MediaLibraryView::Purpose::Browse, {}, this);
            addWidget(m_media);
        }
        setCurrentWidget(m_media);
        return;
    }
    // The casts give the branches a common pointer type, which the conditional operator needs.
    setCurrentWidget(pages ? static_cast<QWidget *>(m_pages) : project ? static_cast<QWidget *>(m_files) : m_entries);
    // The other page is already current, so removing the library causes no switch of its own.
    // removeWidget() does not delete the page, hence deleteLater(); the null pointer makes the
    // next media selection build a new one.
    if (m_media) {
        removeWidget(m_media);
        m_media->deleteLater();
        m_media = nullptr;
    }
}

} // namespace Ravelsund
