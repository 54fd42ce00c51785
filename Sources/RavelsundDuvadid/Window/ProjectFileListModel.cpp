#include "Window/ProjectFileListModel.h"

#include "Model/SiteModel.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "ProjectModel/GitIgnore.h"
#include "Window/RowRoles.h"

namespace Ravelsund {

ProjectFileListModel::ProjectFileListModel(SiteModel *model, QObject *parent)
    : QAbstractListModel(parent), m_model(model)
{
    for (auto signal : {&SiteModel::sidebarSelectionChanged, &SiteModel::modeChanged, &SiteModel::rootChanged})
        connect(m_model, signal, this, &ProjectFileListModel::refresh);
    connect(m_model->git(), &GitWorkspace::unpublishedChanged, this, &ProjectFileListModel::refresh);
    connect(m_model->project(), &SiteProjectFiles::projectTreeChanged, this, &ProjectFileListModel::refresh);
    refresh();
}

void ProjectFileListModel::refresh()
{
    const QStringList paths = m_model->project()->visibleProjectFiles();
    // The site's ignore rules as they are now.
    const GitIgnore ignore = m_model->root() ? GitIgnore::fromSiteRoot(*m_model->root()) : GitIgnore();
    const bool git = m_model->mode() == SiteMode::Git;
    std::vector<FileRow> rows;
    rows.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        rows.push_back({path, m_model->root() && ignore.isIgnored(path, false), git && m_model->git()->unpublished().contains(path)});

    const bool samePaths = rows.size() == m_rows.size() &&
                           std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                      [](const FileRow &a, const FileRow &b) { return a.path == b.path; });
    if (samePaths) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = rows[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    emit rowsReplaced();
}

int ProjectFileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProjectFileListModel::rowOf(const QString &path) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].path == path)
            return int(i);
    }
    return -1;
}

QVariant ProjectFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const FileRow &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.path.mid(row.path.lastIndexOf(u'/') + 1);
    case Qt::ToolTipRole:
        return row.isUnpublished ? QVariant(tr("Geändert, noch nicht veröffentlicht")) : QVariant();
    case RowRoles::Symbol:
        return FileRow::icon(row.path);
    case RowRoles::Secondary:
        return row.isIgnored;
    case RowRoles::Dot:
        return row.isUnpublished;
    default:
        return {};
    }
}

} // namespace Ravelsund
