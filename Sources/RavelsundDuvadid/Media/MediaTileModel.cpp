#include "Media/MediaTileModel.h"

#include "Media/MediaTileDelegate.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"

namespace Ravelsund {

MediaTileModel::MediaTileModel(SiteModel *model, QObject *parent) : QAbstractListModel(parent), m_model(model) {}

void MediaTileModel::setTiles(std::vector<MediaLibrary::Subfolder> folders, std::vector<QString> files, bool flat)
{
    beginResetModel();
    m_folders = std::move(folders);
    m_files = std::move(files);
    m_flat = flat;
    m_rows.clear();
    endResetModel();
}

void MediaTileModel::setSelected(const std::optional<QString> &path)
{
    if (path == m_selected)
        return;
    const std::optional<QString> before = std::exchange(m_selected, path);
    for (const std::optional<QString> &changed : {before, m_selected}) {
        if (!changed)
            continue;
        if (const int row = rowOf(*changed); row >= 0)
            emit dataChanged(index(row), index(row), {MediaTileDelegate::SelectedRole});
    }
}

int MediaTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_folders.size() + m_files.size());
}

Qt::ItemFlags MediaTileModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsEnabled;
}

QString MediaTileModel::pathAt(int row) const
{
    if (isFolder(row))
        return m_folders[size_t(row)].path;
    return m_files[size_t(row) - m_folders.size()];
}

int MediaTileModel::rowOf(const QString &path) const
{
    if (m_rows.isEmpty() && rowCount() > 0) {
        m_rows.reserve(rowCount());
        for (int row = 0; row < rowCount(); ++row)
            m_rows.insert(pathAt(row), row);
    }
    return m_rows.value(path, -1);
}

bool MediaTileModel::isUsed(const QString &path) const
{
    const auto found = m_model->media()->mediaUsage().find(path);
    return found != m_model->media()->mediaUsage().end() && !found->second.isEmpty();
}

QString MediaTileModel::toolTip(const QString &path) const
{
    QStringList lines{path};
    if (const auto alts = m_model->media()->mediaAlts().find(path); alts != m_model->media()->mediaAlts().end()) {
        for (const QString &alt : alts->second)
            lines << tr("Alt: %1").arg(alt);
    }
    return lines.join(u'\n');
}

QVariant MediaTileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (isFolder(row)) {
        const MediaLibrary::Subfolder &folder = m_folders[size_t(row)];
        switch (role) {
        case Qt::DisplayRole:
            return folder.name;
        case MediaTileDelegate::PathRole:
        case Qt::ToolTipRole:
            return folder.path;
        case MediaTileDelegate::FolderRole:
            return true;
        case MediaTileDelegate::CaptionRole:
            // German counts one file in the singular.
            return folder.count == 1 ? tr("1 Datei") : tr("%1 Dateien").arg(folder.count);
        case Qt::AccessibleTextRole:
            return folder.count == 1 ? tr("Ordner %1, 1 Datei").arg(folder.name)
                                     : tr("Ordner %1, %2 Dateien").arg(folder.name).arg(folder.count);
        default:
            return {};
        }
    }
    const QString &path = m_files[size_t(row) - m_folders.size()];
    switch (role) {
    case Qt::DisplayRole:
        return path.mid(path.lastIndexOf(u'/') + 1);
    case MediaTileDelegate::PathRole:
        return path;
    case MediaTileDelegate::FileRole: {
        // The scan has found the file; a file gone since draws its icon.
        const std::optional<QString> &root = m_model->root();
        return root ? *root + u'/' + path : QString();
    }
    case MediaTileDelegate::FolderRole:
        return false;
    case MediaTileDelegate::CaptionRole:
        if (m_flat)
            return MediaLibrary::folder(path);
        if (isUsed(path))
            return path.startsWith(QLatin1String("public/")) ? QStringLiteral("public/") : QStringLiteral("src/");
        return tr("nicht verwendet");
    case MediaTileDelegate::UsedRole:
        return isUsed(path);
    case MediaTileDelegate::SelectedRole:
        return m_selected == path;
    case Qt::ToolTipRole:
        return toolTip(path);
    default:
        return {};
    }
}

} // namespace Ravelsund
