#pragma once

#include "Model/Lists/CollectionOverview.h"

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <vector>

namespace Ravelsund {

class SiteModel;

// The overview of one collection the collection view shows: its source,
// fields, configuration and routes, the pages that serve its folders, the
// entries other pages hide, and the notes about what the window cannot do
// with it. Read from the model's values; it keeps nothing itself. The
// window's model owns it (SiteModel::overviews()).
class CollectionOverviews
{
    Q_DECLARE_TR_FUNCTIONS(CollectionOverviews)

public:
    explicit CollectionOverviews(const SiteModel &model);

    // The facts and notes of one collection; nothing without its schema.
    std::optional<CollectionOverview> overview(const QString &collection, bool withFolderPages) const;

private:
    // The pages that serve the collection's folders, "" (the top) first.
    std::vector<CollectionOverview::FolderPage> folderPages(const QString &collection) const;

    const SiteModel &m_model;
};

} // namespace Ravelsund
