#pragma once

#include "Model/SitePart.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Ravelsund {

class SiteModel;

// The project trash of a Git working copy (nothing in a plain folder): the
// selected entry into the trash, back from it, or deleted for good, and the
// whole trash emptied. A change waits for the open entry's save, then lets
// go of the selected entry and reads the lists again. Failures go to the
// model's errorMessage, the outcome to its status. The window's model owns
// it (SiteModel::trash()).
class SiteTrash : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteTrash(SiteModel &model);
    ~SiteTrash() override;

    QCoro::Task<> trashSelectedEntry();
    QCoro::Task<> restoreSelectedEntry();
    QCoro::Task<> purgeSelectedEntry();
    QCoro::Task<> emptyTrash();
    // What deleting the selected trash entry for good removes: the names of
    // every file of its folder, or the entry's trash path.
    QStringList purgeDuvadid() const;

private:
    // The selected entry and the site's folder, when the window shows a Git
    // working copy and the selected entry is one of the trash (inTrash) or
    // one of the site's own.
    struct Selected
    {
        QString path;
        QString root;
    };
    std::optional<Selected> selectedEntry(bool inTrash) const;
    // Runs one change of the trash, then lets go of the selected entry and
    // reads the lists again. A failure of either goes to errorMessage after
    // failurePrefix; true when both went through.
    QCoro::Task<bool> changeTrash(QString failurePrefix, std::function<void()> change);
    // After a change of the trash: the selected entry let go and the lists
    // read again, as changeTrash.
    QCoro::Task<bool> reloadAfterTrashChange(QString failurePrefix);
};

} // namespace Ravelsund
