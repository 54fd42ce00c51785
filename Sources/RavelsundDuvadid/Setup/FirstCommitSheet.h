#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ravelsund {

class SiteCreator;
class SiteModel;

// Shown in the window after a new site was made without its first commit
// because Git knows no name or e-mail: says so, takes both, sets them for
// the user's commits and makes the commit the creation left out.
class FirstCommitSheet : public QDialog
{
    Q_OBJECT
public:
    FirstCommitSheet(std::shared_ptr<SiteModel> model, std::shared_ptr<SiteCreator> creator,
                     QWidget *parent = nullptr);

    bool canCommit() const;
    // "Speichern und committen".
    void commit();
    bool busy() const { return m_busy; }

    void reject() override;

private:
    static QCoro::Task<> run(QPointer<FirstCommitSheet> sheet, std::shared_ptr<SiteModel> model,
                             std::shared_ptr<SiteCreator> creator, QString name, QString email);
    void refresh();

    std::shared_ptr<SiteModel> m_model;
    std::shared_ptr<SiteCreator> m_creator;
    bool m_busy = false;
    QLineEdit *m_name;
    QLineEdit *m_email;
    QWidget *m_failure;
    QPushButton *m_later;
    QPushButton *m_commit;
};

} // namespace Ravelsund
