#pragma once

#include "Components/ComponentCopyPlan.h"
#include "Components/ComponentDependencies.h"
#include "Components/ComponentInfo.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace Ravelsund {

class BusyIndicator;
class ContentUnavailableView;
class SiteModel;

// The sheet through which components go, with every file they need, from a
// site's src folder into the component library or from the library into the
// site of the window: the components of the source to tick on the left, on
// the right what copying them would do (new, identical and differing files,
// warnings, the npm packages and Astro integrations the site lacks), then
// the copy with its output.
class ComponentTransferSheet : public QDialog
{
    Q_OBJECT

public:
    // Which way the components go, and the site involved.
    struct Direction
    {
        enum class Kind { intoLibrary, intoSite };
        Kind kind = Kind::intoLibrary;
        QString siteRoot;                 // intoLibrary: the site's folder
        std::shared_ptr<SiteModel> model; // intoSite: the window's model

        static Direction intoLibrary(QString siteRoot) { return {Kind::intoLibrary, std::move(siteRoot), nullptr}; }
        static Direction intoSite(std::shared_ptr<SiteModel> model) { return {Kind::intoSite, {}, std::move(model)}; }
    };

    // The request to open the integration sheet for the window's site.
    struct IntegrationRequest
    {
        SiteModel *model = nullptr;
        QStringList names;

        QString id() const { return names.join(u' '); }
    };

    // What follows from the direction, the listed components and the choice.
    struct Derived
    {
        std::optional<QString> source;
        std::optional<QString> target;
        QStringList picked; // in list order
        // Of the picked components, rooted at the source; empty without one.
        ComponentDependencies dependencies;
        std::optional<ComponentCopyPlan> plan;
        QStringList missingIntegrations;
        QStringList missingPackages;
    };

    explicit ComponentTransferSheet(Direction direction, std::function<void()> onDone = {}, QWidget *parent = nullptr);
    ~ComponentTransferSheet() override;

    // Works out the derived values (reads the two trees; used by the sheet
    // on every change of its state, and by benchmarks).
    static Derived derive(const Direction &direction, const std::vector<ComponentInfo> &components,
                          const QSet<QString> &chosen);
    // The last path components of the files written for a UI framework
    // (jsx, tsx, svelte, vue), joined by ", ".
    static QString frameworkFiles(const QStringList &paths);
    // The component's name in "Hinzugefügt: …": its file name without ending.
    static QString componentName(const QString &path);

    // ---- State ----
    const Direction &direction() const { return m_direction; }
    const std::vector<ComponentInfo> &components() const { return m_components; }
    const QSet<QString> &chosen() const { return m_chosen; }
    const QSet<QString> &overwrite() const { return m_overwrite; }
    bool installPackages() const { return m_installPackages; }
    const std::optional<IntegrationRequest> &integrationSheet() const { return m_integrationSheet; }
    bool running() const { return m_running; }
    const QStringList &log() const { return m_log; }
    bool finished() const { return m_finished; }
    const std::optional<QString> &error() const { return m_error; }

    // Ticks or unticks a component; either way the overwrite ticks go.
    void setChosen(const QString &path, bool on);
    void setOverwrite(const QString &path, bool on);
    void setInstallPackages(bool on);

    // ---- Derived values, worked out when the state changes ----
    const Derived &derived() const { return m_derived; }
    const std::optional<QString> &source() const { return m_derived.source; }
    const std::optional<QString> &target() const { return m_derived.target; }
    const QStringList &picked() const { return m_derived.picked; }
    const std::optional<ComponentCopyPlan> &plan() const { return m_derived.plan; }
    const QStringList &missingIntegrations() const { return m_derived.missingIntegrations; }
    const QStringList &missingPackages() const { return m_derived.missingPackages; }
    // The copy button's rule: not running, a plan, and an item that is new
    // or ticked for overwriting.
    bool canCopy() const;

    // Lists the components of the source (done once when the sheet shows).
    void load();
    // Carries the transfer out; reports through the state, the site's status
    // line and onDone.
    QCoro::Task<> copy();
    // "Aufnehmen" / "Hinzufügen": starts copy() without awaiting it.
    void startCopy();
    // "Integration hinzufügen …": sets the request and asks the window to
    // open the integration sheet with the missing names.
    void requestIntegrations();
    // The integration sheet closed: the request ends and the site's
    // integrations are read again.
    void integrationSheetClosed();

    // Hook for the window: opens the integration sheet over this one with
    // the names; the opener calls integrationSheetClosed() when it closes.
    void setOpenIntegrationSheet(std::function<void(QStringList names)> open) { m_openIntegrationSheet = std::move(open); }

    // The output lines shown: the last 40 of the log.
    QString shownLog() const;

    // Escape and "Abbrechen"/"Fertig" close the sheet, except while copying.
    void reject() override;

    // The sheet's texts that depend on the direction.
    QString title() const;
    QString subtitle() const;
    QString copyTitle() const;
    QString overwriteHelp() const;

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> run(QPointer<ComponentTransferSheet> sheet);
    void setRunning(bool running);
    void appendLog(const QString &line);
    // Works out the derived values anew and rebuilds the plan view.
    void recompute();
    // Shows the state in the widgets.
    void render();
    void fillPicker();
    void rebuildPlan();
    QWidget *planView(const ComponentCopyPlan &plan);

    Direction m_direction;
    std::function<void()> m_onDone;
    std::function<void(QStringList)> m_openIntegrationSheet;
    bool m_loaded = false;
    std::vector<ComponentInfo> m_components;
    QSet<QString> m_chosen;
    QSet<QString> m_overwrite;
    bool m_installPackages = true;
    std::optional<IntegrationRequest> m_integrationSheet;
    bool m_running = false;
    QStringList m_log;
    bool m_finished = false;
    std::optional<QString> m_error;
    Derived m_derived;

    QStackedWidget *m_picker;
    ContentUnavailableView *m_empty;
    QWidget *m_pickerList;
    QVBoxLayout *m_pickerRows;
    std::map<QString, QCheckBox *> m_componentBoxes;
    QVBoxLayout *m_details;
    QLabel *m_hint;
    QWidget *m_plan = nullptr;
    std::map<QString, QCheckBox *> m_overwriteBoxes;
    QCheckBox *m_packagesBox = nullptr;
    QPushButton *m_integrationButton = nullptr;
    QLabel *m_logLabel;
    QWidget *m_errorRow;
    BusyIndicator *m_busy;
    QPushButton *m_close;
    QPushButton *m_copy;
};

} // namespace Ravelsund
