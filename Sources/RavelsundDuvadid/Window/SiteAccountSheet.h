#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

class SiteModel;

// The sheet that chooses the account with which the open Git site uploads:
// one of the window's GitHub logins, a further sign-in, a user name on
// another server, or no fixed account. Every choice rewrites the site's
// "origin" through the model, which opens the site again.
class SiteAccountSheet : public QDialog
{
    Q_OBJECT
public:
    explicit SiteAccountSheet(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

    // "owner/name" of a repository address (its path without a final
    // ".git"); the text itself when it is no address.
    static QString repoName(const QString &origin);

    bool isGitHub() const { return m_isGitHub; }
    QLineEdit *otherAccountField() const { return m_other; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *doneButton() const { return m_done; }

private:
    void refresh();
    void updateApply();
    // Closes the sheet, then fixes the account (none: the address without).
    void choose(std::optional<QString> account);
    QString origin() const;
    std::optional<QString> fixedUser() const;

    std::shared_ptr<SiteModel> m_model;
    bool m_isGitHub = false;
    QLabel *m_title = nullptr;
    QLabel *m_account = nullptr;
    QLabel *m_access = nullptr;
    QLabel *m_fixedNote = nullptr;
    QWidget *m_gitHubRows = nullptr;
    QVBoxLayout *m_gitHubRowsLayout = nullptr;
    QLineEdit *m_other = nullptr;
    QPushButton *m_withoutFixed = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace Ravelsund
