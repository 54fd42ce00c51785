#pragma once

#include "Foundation/WriteEqual.h"
#include "Model/Opening/OpeningInfo.h"
#include "Model/SitePart.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <stop_token>

namespace Ravelsund {

class SiteModel;

// Opening a site folder in the window: the collection schemas prepared
// (installing the site's packages when asked), then the Git road for a
// working copy with an https or local "origin", else the folder road. A
// failed or cancelled Git opening puts the window back as it was. The
// running opening's steps show in the model's opening property. The
// window's model owns it (SiteModel::siteOpening()).
class SiteOpening : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteOpening(SiteModel &model);
    ~SiteOpening() override;

    // The running opening: the folder's name and the step shown.
    const std::optional<OpeningInfo> &info() const { return m_info; }
    void setInfo(std::optional<OpeningInfo> value) { Ravelsund::writeEqual(this, m_info, std::move(value), &SiteOpening::infoChanged); }
    // The running opening's step, announced every time.
    void setStep(const QString &step);

    // Opens a site folder: schemas prepared, then the folder road. A second
    // call while an opening runs is ignored. Returns when the opening ended.
    // With `newOrigin` (the stored "origin" with another account in it) the
    // Git road opens with that address and writes it to the working copy
    // only once the site opened with it; a refusal leaves the stored one.
    QCoro::Task<> open(QString folder, std::optional<QString> newOrigin = std::nullopt);
    void cancelOpening();
    // Makes sure the collection schemas exist; nothing when they do, else the
    // German reason. Runs only the site's own installed tools; with install
    // it first installs the dependencies.
    QCoro::Task<std::optional<QString>> prepareSchemas(QString folder, bool install);
    // Opens the folder as a plain folder (also used directly, outside an
    // opening).
    QCoro::Task<> openAsFolder(QString folder);

    // The running opening was cancelled ("Abbrechen" or a closed window).
    bool isCancelled() const;
    // Throws the cancellation error when a running opening was cancelled.
    void checkCancelled() const;

signals:
    void infoChanged();

private:
    QCoro::Task<> performOpen(QString folder, std::optional<QString> newOrigin);
    void abortOpening(const QString &folder);
    QCoro::Task<> openGit(QString folder, QString origin, bool newOrigin);
    // What the Git road replaces when it opens a site, so a failed or
    // cancelled opening can put the window back as it was.
    struct GitSnapshot;
    GitSnapshot gitSnapshot() const;
    void restore(const GitSnapshot &snapshot);
    // After a failed or cancelled Git opening.
    void putBack(const GitSnapshot &before, bool newSiteShown);

    std::optional<OpeningInfo> m_info;
    // Stopped by "Abbrechen" while an opening runs.
    std::optional<std::stop_source> m_openTask; // plain
};

} // namespace Ravelsund
