#pragma once

#include "EntryDocuments/ValidationReport.h"
#include "Foundation/WriteEqual.h"
#include "Model/SitePart.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace Ravelsund {

class SiteModel;
class DocumentSession;

// The validation of the selected entry's draft: a run 0.15 s after the last
// edit (one timer, restarted by every edit), one run at a time per document,
// and the validators of the site's schemas made in the background once a
// site is open. Its results always belong to the entry shown: they are
// written only by a run for the current draft and cleared when the selected
// entry changes. The window's model owns it (SiteModel::validation()); the
// form, the body's warnings and the save button take it from there.
class DraftValidation : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit DraftValidation(SiteModel &model);
    ~DraftValidation() override;

    const std::map<QString, QStringList> &issues() const { return m_report.issues; }
    const std::map<QString, QStringList> &warnings() const { return m_report.warnings; }
    const std::vector<ValidationReport::Message> &messages() const { return m_report.messages; }
    const std::vector<ValidationReport::Note> &bodyMessages() const { return m_report.bodyMessages; }
    // A validation is scheduled or running.
    bool pending() const { return m_pending; }

    // Validation of the draft 0.15 s after the last edit (one timer,
    // restarted by every call).
    void schedule();
    // Another entry is selected: a waiting run is dropped and the results
    // of the entry before are cleared.
    void clear();

signals:
    void issuesChanged();
    void warningsChanged();
    void messagesChanged();
    void bodyMessagesChanged();
    void pendingChanged();
    // The validation timer fired: a validation run has begun.
    void due();

private:
    void start();
    QCoro::Task<> run(std::shared_ptr<DocumentSession> session);
    QCoro::Task<> validateOnce(std::shared_ptr<DocumentSession> session);
    void apply(ValidationReport report);
    void updatePending();
    void warmValidators();

    QTimer *m_timer = nullptr;
    ValidationReport m_report;
    bool m_pending = false;
    int m_runs = 0;            // plain: runs past their pause
    bool m_validatorsWarmed = false; // plain
};

} // namespace Ravelsund
