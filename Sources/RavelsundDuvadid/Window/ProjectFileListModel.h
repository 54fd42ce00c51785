#pragma once

#include "Window/FileRow.h"

#include <QAbstractListModel>

#include <vector>

namespace Ravelsund {

class SiteModel;

// The rows of the project file list: the files directly in the selected
// project folder, with their ignore and unpublished marks. Follows the
// model's signals; the same files update in place.
class ProjectFileListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ProjectFileListModel(SiteModel *model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const std::vector<FileRow> &files() const { return m_rows; }
    // The row of a path; -1 when none.
    int rowOf(const QString &path) const;
    void refresh();

signals:
    void rowsReplaced();

private:
    SiteModel *m_model;
    std::vector<FileRow> m_rows;
};

} // namespace Ravelsund
