#pragma once

#include "Sync/PublishProblem.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class QPushButton;

namespace Ravelsund {

class PublishProblemRow;
class SiteModel;

// The window-modal sheet after a publication: the problems that stopped it
// (with "Trotzdem veröffentlichen …") or, as warnings, the menu items that
// lead nowhere after it went live. A row opens what it names and closes the
// sheet. Closing it in any way clears the model's list it shows.
class PublishProblemsSheet : public QDialog
{
    Q_OBJECT

public:
    PublishProblemsSheet(std::shared_ptr<SiteModel> model, std::vector<PublishProblem> problems, bool warningsOnly,
                         QWidget *parent = nullptr);

    bool warningsOnly() const { return m_warningsOnly; }
    // The bold line of a row: the file's display name, and " › " and the
    // entry when the problem names one.
    static QString place(const SiteModel &model, const PublishProblem &problem);

    const std::vector<PublishProblemRow *> &rows() const { return m_rows; }
    QPushButton *forceButton() const { return m_force; }
    QPushButton *closeButton() const { return m_close; }

    // Asks "Ohne Prüfung veröffentlichen?"; a yes closes the sheet and then
    // publishes without the check.
    void confirmForce();

protected:
    void done(int result) override;

private:
    // The confirmation of a publication without the check, then the publication.
    static QCoro::Task<> askForce(QPointer<PublishProblemsSheet> sheet, std::shared_ptr<SiteModel> model);
    std::shared_ptr<SiteModel> m_model;
    bool m_warningsOnly;
    bool m_confirming = false;
    std::vector<PublishProblemRow *> m_rows;
    QPushButton *m_force = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace Ravelsund
