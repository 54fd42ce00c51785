#pragma once

#include "Model/Git/AccessRequest.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Ravelsund {

class SiteModel;

// The sheet that asks once for access to the Git server of a site the
// server refused: for GitHub the window's sign-in, for any other server (a
// Gitea) a token and the account, checked against the server and kept in the
// keychain; a server that is no Gitea gets an account and a password,
// checked through Git itself; or the folder opens without Git.
class GitAccessSheet : public QDialog
{
    Q_OBJECT
public:
    GitAccessSheet(std::shared_ptr<SiteModel> model, AccessRequest request, QWidget *parent = nullptr);
    ~GitAccessSheet() override;

    const AccessRequest &request() const { return m_request; }
    // Whether the origin is a GitHub repository (the sheet's GitHub road).
    bool isGitHub() const { return m_isGitHub; }
    // GitHub: the window is signed in with the account the origin names, or
    // (when it names none) with any account.
    bool hasGitHubAccess() const;
    bool working() const { return m_working; }
    const std::optional<QString> &problem() const { return m_problem; }

    // The origin as shown: without a password.
    static QString shownOrigin(const QString &origin);

    // "Weiter": checks and stores the access, then opens the site again.
    QCoro::Task<> go();

    QLineEdit *tokenField() const { return m_token; }
    QLineEdit *accountField() const { return m_account; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *folderButton() const { return m_folder; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *tokenPageButton() const { return m_tokenPage; }
    QLabel *footer() const { return m_footer; }
    QLabel *problemLabel() const { return m_problemText; }
    // "Kein Gitea-Server – Zugang wird über Git geprüft", once that is so.
    QLabel *plainGitNote() const { return m_gitNote; }

signals:
    void workingChanged();
    void problemChanged();

private:
    void setWorking(bool working);
    void setProblem(std::optional<QString> problem);
    void updateEnabling();
    // Closes the sheet; a go() that still waits stores and opens nothing.
    void stopAndClose();

    std::shared_ptr<SiteModel> m_model;
    AccessRequest m_request;
    bool m_isGitHub = false;
    bool m_working = false;
    std::optional<QString> m_problem;
    // Every close or new go() ends the go() that waits.
    int m_generation = 0;

    QWidget *m_form = nullptr;
    QLineEdit *m_token = nullptr;
    QLineEdit *m_account = nullptr;
    QPushButton *m_tokenPage = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_gitNote = nullptr;
    QWidget *m_problemRow = nullptr;
    QLabel *m_problemText = nullptr;
    QPushButton *m_folder = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace Ravelsund
