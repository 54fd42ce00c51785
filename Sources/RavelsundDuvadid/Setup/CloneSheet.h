#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QFuture>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ravelsund {

class GitHubAccountView;
class SiteModel;

// The sheet that fetches an existing website from its Git repository: from
// a Gitea server with a user name and a token, or from GitHub with the
// window's sign-in. Its fields are kept in the settings as they are typed;
// "Holen" closes the sheet and hands the work to the window's model, which
// clones into the websites folder and opens the site.
class CloneSheet : public QDialog
{
    Q_OBJECT
public:
    enum class Provider { gitea, github };
    // "Gitea", "GitHub"; anything else reads as Gitea.
    static QString toString(Provider provider);
    static Provider providerFrom(const QString &text);

    explicit CloneSheet(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

    Provider provider() const { return m_provider; }
    void setProvider(Provider provider);
    // The keychain service the token is read from and saved to: the custom
    // one when it is not blank, else the address's own.
    QString service() const;
    // The keychain holds a token for the service and the account (as last
    // asked: the keychain answers from a worker thread).
    bool hasStoredToken() const;
    bool isAskingKeychain() const { return m_askingKeychain; }
    bool canClone() const;
    // The e-mail lookup that runs when the sheet opens.
    bool isLookingUpEmail() const { return m_lookingUpEmail; }

    // The system's full name of the user, or empty.
    static QString fullUserName();

    QPushButton *giteaButton() const { return m_giteaButton; }
    QPushButton *gitHubButton() const { return m_gitHubButton; }
    QLineEdit *urlField() const { return m_url; }
    QLineEdit *gitHubURLField() const { return m_gitHubURL; }
    QLineEdit *accountField() const { return m_account; }
    QLineEdit *tokenField() const { return m_token; }
    QLineEdit *serviceField() const { return m_customService; }
    QLineEdit *authorField() const { return m_author; }
    QLineEdit *emailField() const { return m_email; }
    QToolButton *optionsButton() const { return m_optionsButton; }
    QPushButton *cloneButton() const { return m_clone; }
    QPushButton *cancelButton() const { return m_cancel; }
    GitHubAccountView *accountView() const { return m_accountView; }

    // "Abbrechen", Escape and closing the sheet: a sign-in under way is
    // cancelled too.
    void reject() override;

signals:
    // The state the buttons and notes follow changed (tests wait on it).
    void refreshed();

private:
    void buildGitHubSection(QWidget *page);
    void buildGiteaSections(QWidget *page);
    void buildIdentitySection(QWidget *page);
    void bind(QLineEdit *field, const QString &key);
    void followSetting(const QString &key);
    void urlEdited();
    void refresh();
    void fitHeight();
    void askKeychain();
    void startClone();
    static QCoro::Task<> lookUpEmail(QPointer<CloneSheet> sheet);
    static QCoro::Task<> takeKeychainAnswer(QPointer<CloneSheet> sheet, QFuture<bool> asking, quint64 round);

    std::shared_ptr<SiteModel> m_model;
    Provider m_provider = Provider::gitea;
    bool m_writing = false;
    // The keychain's answer for this service and account.
    QString m_askedService;
    QString m_askedAccount;
    bool m_storedToken = false;
    // The account the address suggested last; the field follows the address
    // while it holds this.
    QString m_suggestedAccount;
    bool m_askingKeychain = false;
    quint64 m_keychainRound = 0;
    bool m_lookingUpEmail = false;
    bool m_fitQueued = false;

    QPushButton *m_giteaButton = nullptr;
    QPushButton *m_gitHubButton = nullptr;
    QWidget *m_gitHubPage = nullptr;
    QWidget *m_giteaPage = nullptr;
    QLineEdit *m_gitHubURL = nullptr;
    QWidget *m_gitHubProblem = nullptr;
    GitHubAccountView *m_accountView = nullptr;
    QLineEdit *m_url = nullptr;
    QWidget *m_urlProblem = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_token = nullptr;
    QWidget *m_tokenFound = nullptr;
    QLabel *m_tokenNote = nullptr;
    QToolButton *m_optionsButton = nullptr;
    QWidget *m_options = nullptr;
    QLineEdit *m_customService = nullptr;
    QLineEdit *m_author = nullptr;
    QLineEdit *m_email = nullptr;
    QFormLayout *m_identityForm = nullptr;
    QLabel *m_identityNote = nullptr;
    QWidget *m_emailWarning = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_clone = nullptr;
};

} // namespace Ravelsund
