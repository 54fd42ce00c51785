#pragma once

#include "Media/MediaLibrary.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>
#include <vector>

namespace Ravelsund {

class SiteModel;

// The tiles of the media library's grid: folder tiles, then file tiles.
// Holds only the paths shown; what a tile draws (name, caption, used state,
// selection, tooltip) is worked out when the grid asks for it, so a folder
// of thousands of files is listed at once and only the visible tiles cost.
class MediaTileModel : public QAbstractListModel
{
    Q_OBJECT

public:
    MediaTileModel(SiteModel *model, QObject *parent = nullptr);

    // Shows these tiles; in a flat listing a file's caption is its folder.
    void setTiles(std::vector<MediaLibrary::Subfolder> folders, std::vector<QString> files, bool flat);
    // The tile drawn as selected (by path).
    void setSelected(const std::optional<QString> &path);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of a tile's path; -1 when it is not shown.
    int rowOf(const QString &path) const;
    bool isFolder(int row) const { return row >= 0 && row < int(m_folders.size()); }
    int folderCount() const { return int(m_folders.size()); }
    int fileCount() const { return int(m_files.size()); }
    const QString &filePath(int index) const { return m_files[size_t(index)]; }

    // Whether an entry uses the file, and its tooltip (path and alternative
    // texts).
    bool isUsed(const QString &path) const;
    QString toolTip(const QString &path) const;

private:
    QString pathAt(int row) const;

    SiteModel *m_model;
    std::vector<MediaLibrary::Subfolder> m_folders;
    std::vector<QString> m_files;
    bool m_flat = false;
    std::optional<QString> m_selected;
    // Path -> row, made when first asked for after the tiles changed.
    mutable QHash<QString, int> m_rows;
};

} // namespace Ravelsund
