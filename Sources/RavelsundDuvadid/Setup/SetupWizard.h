#pragma once

#include "Hosting/GitHubRepoCheck.h"
#include "Hosting/GiteaAPI.h"
#include "Platform/RunningQuestion.h"
#include "Setup/SiteFolderCheck.h"
#include "Setup/SiteUpload.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace Ravelsund {

class SiteCreation;
class SiteModel;

// The sheet that leads an editor, step by step, to a site open in the
// window: a new site from the template, an existing folder, or (handed over
// to the clone sheet) a site already on a Git server; then a destination:
// this computer alone, an empty Gitea repository or an empty GitHub
// repository, which gets the site's first upload.
class SetupWizard : public QDialog, public RunningQuestion
{
    Q_OBJECT
public:
    enum class Step { source, create, folder, destination, giteaRepo, giteaAccess, githubAccount, githubRepo, upload };
    enum class Source { newSite, folder, git };
    enum class Destination { local, gitea, github };

    // The wizard's view state. Three fields are settings ("clone.account",
    // "clone.email", "setup.giteaRepository"), written as they change.
    struct State
    {
        QList<Step> steps{Step::source};
        Source source = Source::newSite;
        Destination destination = Destination::local;
        bool working = false;
        std::optional<QString> problem;
        QString name;
        QString parent;
        bool keepSamples = true;
        std::optional<QString> folder;
        std::optional<SiteFolderCheck> check;
        QString account;
        QString email;
        std::optional<GiteaAPI> api;
        // The server is no Gitea: access is checked through Git itself.
        bool plainGit = false;
        QString token;
        QString repoName;
        QString repoAddress;
        QString repoOwner;
        QString repoPathName;
        bool showAdminRequest = false;
        std::optional<GiteaAPI::Repository> repository;
        QString author;
        QStringList uploadLog;
        QString gitHubAddress;
        std::optional<GitHubRepoCheck> gitHubRepo;
        std::optional<QUrl> gitHubAuthorization;

        // The current step: the last of the stack.
        Step step() const { return steps.isEmpty() ? Step::source : steps.last(); }
    };

    // The header of a step and the forward button's title.
    struct Header
    {
        QString title;
        QString subtitle;
        QString helpPath;
        QString nextTitle;
    };

    // What the forward rule reads outside the state.
    struct Outside
    {
        std::optional<QString> gitHubLogin;
        bool gitHubCodeShown = false;
        bool hasStoredToken = false;
    };

    // `creator` makes new sites (none: the choice of a new site is off);
    // `defaultParent` is the folder new sites go into; `onClone` is called
    // after the sheet closed when the site is already on a Git server.
    SetupWizard(std::shared_ptr<SiteModel> model, std::function<void()> onClone, std::unique_ptr<SiteCreation> creator,
                QString defaultParent, QWidget *parent = nullptr);
    ~SetupWizard() override;

    const State &state() const { return m_state; }
    Step step() const { return m_state.step(); }

    // -- computed from the state (static ones for tables of cases) --
    static Header header(const State &state);
    static bool canGoOn(const State &state, const Outside &outside);
    bool canGoOn() const;
    static std::optional<QString> keychainService(const State &state);
    // Whether the keychain holds a token for the state's server and account,
    // as last asked (askKeychain asks off the GUI thread, then refreshes).
    bool hasStoredToken() const;
    // The Gitea token to use: the typed one trimmed, else the stored one
    // (read off the GUI thread), else empty. Throws GitError when the
    // keychain cannot be read.
    static QCoro::Task<QString> currentToken(State state);
    static QString adminRequest(const State &state);
    static QString gitHubAdminRequest(const State &state, const std::optional<QString> &login);
    static QString targetName(const State &state);
    // The lines of the upload page's plan for a folder.
    static QStringList planLines(const State &state);
    // The same from a plan read before.
    static QStringList planLines(const State &state, const SiteUpload::Plan &plan);
    // The address the first upload pushes to; empty while nothing is confirmed.
    static QString remoteAddress(const State &state);
    // The lines of the create page's progress: the last 60 of the log.
    static QString logTail(const QStringList &log);

    // -- the flow --
    // Runs the current step's action. Never throws.
    QCoro::Task<> next();
    // Clears the problem and pushes a step.
    void go(Step step);
    // "Zurück": clears the problem and pops the current step.
    void back();
    // The folder page's choice, as after the folder chooser.
    void chooseFolder(const QString &folder);
    // The schema fix of the folder page.
    QCoro::Task<> makeSchemas(QString folder);
    // "Im Git-Modus öffnen" of the destination page.
    void openInGitMode();

    // Edits as the pages make them (tests drive the sheet through these and
    // its widgets alike).
    void setSource(Source source);
    void setDestination(Destination destination);
    void setName(const QString &name);
    void setRepoAddress(const QString &address);
    void setGitHubAddress(const QString &address);
    void setToken(const QString &token);
    void setAccount(const QString &account);
    void setEmail(const QString &email);
    void setAuthor(const QString &author);
    void setRepoName(const QString &name);

    // The e-mail prefill from "git config --get user.email".
    QCoro::Task<> prefillEmail();

    QPushButton *forwardButton() const { return m_forward; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The text shown in the footer, or empty.
    QString shownProblem() const;
    bool progressShown() const;

    void reject() override;
    std::optional<QString> runningQuestion() const override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pages (SetupWizard+Pages.cpp).
    void buildPages();
    // Each fills its page: the sections go into the column of content.
    void sourcePage(QWidget *content, QBoxLayout *column);
    void createPage(QWidget *content, QBoxLayout *column);
    void folderPage(QWidget *content, QBoxLayout *column);
    void destinationPage(QWidget *content, QBoxLayout *column);
    void giteaRepoPage(QWidget *content, QBoxLayout *column);
    void giteaAccessPage(QWidget *content, QBoxLayout *column);
    void githubAccountPage(QWidget *content, QBoxLayout *column);
    void githubRepoPage(QWidget *content, QBoxLayout *column);
    void uploadPage(QWidget *content, QBoxLayout *column);
    QWidget *requestBlock(QBoxLayout *card, bool gitHub);
    QAbstractButton *choice(const QString &title, const QString &detail, const QString &symbol, QBoxLayout *into,
                            QButtonGroup *group, int id);
    void refreshPages();
    void refreshResult();
    void pickFolder(const QString &prompt, const QString &start, std::function<void(QString)> chosen);

    // Checks and upload (SetupWizard+Checks.cpp, SetupWizard+Upload.cpp).
    QCoro::Task<> checkRepository();
    // A server that is no Gitea: the account and password are checked with
    // the server's list of what a push may update (given only to those who
    // may push); an empty list is an empty repository.
    QCoro::Task<> checkPlainGitAccess();
    QCoro::Task<> checkGitHubRepository();
    // The signed-in GitHub account's access token; on failure, or when
    // nobody is signed in any more (missing), the problem is shown and
    // there is none.
    QCoro::Task<std::optional<QString>> gitHubAccessToken(QString missing);
    // Reads the upload's plan of the folder afresh, off the GUI thread (a
    // Git status of every file of a large site), then shows the upload step.
    QCoro::Task<> goToUpload();
    QCoro::Task<> upload();
    QCoro::Task<> uploadToGitHub();
    QCoro::Task<bool> finish(bool gitHub);

    QCoro::Task<> runStep();
    QCoro::Task<bool> saveEdits();
    void startNext();
    void refresh();
    // Asks the keychain whether it holds a token for the current server and
    // account, when that was not asked yet.
    void askKeychain();
    QCoro::Task<> takeKeychainAnswer(QString service, QString account);
    void setProblem(std::optional<QString> text);
    void setWorking(bool working);

    std::shared_ptr<SiteModel> m_model;
    std::function<void()> m_onClone;
    std::unique_ptr<SiteCreation> m_creator;
    State m_state;
    // The last keychain answer: for which service and account, and whether
    // a token is stored there.
    std::optional<std::pair<QString, QString>> m_askedKeychain;
    bool m_storedToken = false;
    // The upload's plan and the folder it was read for: the upload page
    // shows it on every refresh without reading the folder again.
    std::optional<std::pair<QString, SiteUpload::Plan>> m_plan;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QScrollArea *m_scroll = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_problem = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_helpHolder = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;

    // Page widgets that follow the state.
    QButtonGroup *m_sources = nullptr;
    QButtonGroup *m_destinations = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_createFolder = nullptr;
    QCheckBox *m_keepSamples = nullptr;
    QWidget *m_progressSection = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QLabel *m_folderPath = nullptr;
    QWidget *m_resultSection = nullptr;
    QBoxLayout *m_resultRows = nullptr;
    QWidget *m_originSection = nullptr;
    QLabel *m_originText = nullptr;
    QLineEdit *m_repoAddressField = nullptr;
    QWidget *m_repoInsecure = nullptr;
    QToolButton *m_adminToggle = nullptr;
    QWidget *m_adminBlock = nullptr;
    QList<QLineEdit *> m_repoNameFields;
    QLabel *m_giteaRequest = nullptr;
    QLabel *m_gitHubRequest = nullptr;
    QLabel *m_tokenLabel = nullptr;
    QLineEdit *m_tokenField = nullptr;
    QLineEdit *m_accountField = nullptr;
    QWidget *m_accessInsecure = nullptr;
    QWidget *m_giteaConfirmed = nullptr;
    QWidget *m_giteaTokenSteps = nullptr;
    QLabel *m_plainGitNote = nullptr;
    QLabel *m_accessFooter = nullptr;
    QLineEdit *m_gitHubAddressField = nullptr;
    QWidget *m_gitHubConfirmed = nullptr;
    QPushButton *m_approval = nullptr;
    QLineEdit *m_authorField = nullptr;
    QLineEdit *m_emailField = nullptr;
    QWidget *m_emailRow = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLabel *m_uploadFooter = nullptr;
    QWidget *m_planSection = nullptr;
    QBoxLayout *m_planRows = nullptr;
    QWidget *m_doneSection = nullptr;
    QBoxLayout *m_doneRows = nullptr;
    QPushButton *m_schemaFix = nullptr;
    bool m_prefilled = false;
};

} // namespace Ravelsund
