#include "Window/ProjectFileList.h"

#include "Platform/Workspace.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Platform/ContentUnavailableView.h"
#include "Window/ListHeader.h"
#include "Window/ListSelection.h"
#include "Window/ProjectFileListModel.h"
#include "Window/ProjectMenus.h"
#include "Window/SidebarRowDelegate.h"
#include "Window/WindowViewState.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace Ravelsund {

ProjectFileList::ProjectFileList(SiteModel *model, WindowViewState *state, QWidget *parent)
    : QWidget(parent), m_model(model), m_state(state), m_rows(new ProjectFileListModel(model, this))
{
    setObjectName(QStringLiteral("projectFileList"));
    setMinimumWidth(220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new ListHeader(this);
    m_newFile = m_header->addButton(QStringLiteral("doc.badge.plus"), tr("Neue Datei"),
                                    tr("Neue Datei oder neuen Ordner hier anlegen (Strg+Alt+N)"));
    m_newFile->setObjectName(QStringLiteral("newFileButton"));
    m_reveal = m_header->addButton(QStringLiteral("folder"), tr("Im Dateimanager zeigen"),
                                   tr("Gewählte Datei im Dateimanager zeigen (ohne Auswahl: den Ordner)"));
    m_reveal->setObjectName(QStringLiteral("revealFileButton"));
    auto *newFileShortcut = new QAction(this);
    newFileShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    newFileShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(newFileShortcut);
    const auto newFile = [this] {
        if (m_state->canPresent(WindowViewState::Sheet::NewFile))
            m_state->setNewFileFolder(folder());
    };
    connect(m_newFile, &QToolButton::clicked, this, newFile);
    connect(newFileShortcut, &QAction::triggered, this, newFile);
    connect(m_reveal, &QToolButton::clicked, this, &ProjectFileList::revealFromHeader);
    layout->addWidget(m_header);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("fileListView"));
    m_list->setAccessibleName(tr("Dateien"));
    m_list->setModel(m_rows);
    auto *delegate = new SidebarRowDelegate(m_list);
    delegate->setTintedSymbols(false);
    delegate->setLeadingPadding(12);
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_list, 1);

    m_empty = new ContentUnavailableView(m_list);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->setObjectName(QStringLiteral("fileListEmpty"));

    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = contextMenu(m_list->indexAt(at))) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
    m_selection = new ListSelection(
        m_list, {[this] { return m_model->selectedFile(); },
                 [model = m_model](const std::optional<QString> &path) {
                     model->changeSelection([model, path] { model->setSelectedFile(path); });
                 },
                 [this](int row) { return m_rows->files()[size_t(row)].path; },
                 [this](const QString &path) { return m_rows->rowOf(path); },
                 [model = m_model] { return model->selectionPending(); }});
    connect(m_model, &SiteModel::selectionRequestEnded, m_selection, &ListSelection::showModelSelection);
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        showHeader();
        m_selection->showModelSelection();
    });
    connect(m_model, &SiteModel::selectedFileChanged, m_selection, &ListSelection::showModelSelection);
    for (auto signal : {&SiteModel::sidebarSelectionChanged, &SiteModel::rootChanged})
        connect(m_model, signal, this, &ProjectFileList::showHeader);
    connect(m_state, &WindowViewState::presentableChanged, this, &ProjectFileList::showHeader);
    showHeader();
    m_selection->showModelSelection();
}

QString ProjectFileList::folder() const
{
    const auto &selection = m_model->sidebarSelection();
    return selection && selection->kind == SidebarItem::Kind::Project ? selection->name : QString();
}

void ProjectFileList::showHeader()
{
    const QString shown = folder();
    QString title;
    if (!shown.isEmpty())
        title = shown.mid(shown.lastIndexOf(u'/') + 1);
    else if (m_model->root())
        title = QFileInfo(QDir::cleanPath(*m_model->root())).fileName();
    else
        title = tr("Projekt");
    m_header->setTitle(title);
    const int count = m_rows->rowCount();
    m_header->setCount(count == 1 ? tr("1 Datei") : tr("%1 Dateien").arg(count));
    const bool canCreate = m_state->canPresent(WindowViewState::Sheet::NewFile);
    m_newFile->setEnabled(canCreate);
    m_newFile->setToolTip(canCreate ? tr("Neue Datei oder neuen Ordner hier anlegen (Strg+Alt+N)")
                                    : WindowViewState::unavailableReason());
    if (count == 0)
        m_empty->showContent(QStringLiteral("folder"), tr("Keine Dateien"),
                             tr("Unterordner stehen links. Mit + legst du hier eine Datei an."));
    else
        m_empty->hide();
    placeEmptyView();
}

void ProjectFileList::placeEmptyView()
{
    m_empty->setGeometry(m_list->rect());
}

void ProjectFileList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEmptyView();
}

void ProjectFileList::revealFromHeader()
{
    if (const std::optional<QString> &file = m_model->selectedFile()) {
        m_model->project()->revealProjectPath(*file);
        return;
    }
    const QString shown = folder();
    const std::optional<QString> target = shown.isEmpty() ? m_model->root() : m_model->project()->projectFileURL(shown);
    if (target)
        Workspace::shared().revealFiles({*target});
}

QMenu *ProjectFileList::contextMenu(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    const QString path = m_rows->files()[size_t(index.row())].path;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fileListMenu"));
    connect(menu->addAction(tr("Im Dateimanager zeigen")), &QAction::triggered, this,
            [this, path] { m_model->project()->revealProjectPath(path); });
    connect(menu->addAction(tr("Mit Standard-App öffnen")), &QAction::triggered, this, [this, path] {
        // Programs and launchers are never started: the workspace shows
        // them in the file manager instead.
        if (const std::optional<QString> location = m_model->project()->projectFileURL(path))
            Workspace::shared().openFile(*location);
    });
    ProjectMenus::addChangeItems(menu, *m_model, *m_state, path);
    return menu;
}

} // namespace Ravelsund
