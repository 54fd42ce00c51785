/*
 * Asks for access to the Git server behind a folder's origin and, once it works, opens the site.
 * The constructor builds one of two forms: a GitHub account view, or fields for token and account
 * that serve both Gitea and plain Git servers. The continue button starts go(), a coroutine that
 * checks the input against the server, stores the credentials, shares them with Git and opens the
 * folder. Since the sheet can be closed at any wait, go() works on copies and compares a
 * generation counter that closing or a new run raises.
 */
#include "Window/GitAccessSheet.h"

#include "Git/AsyncKeychain.h"
#include "Editors/CardFrame.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Foundation/PoolRun.h"
#include "Git/GitAccessCheck.h"
#include "Git/GitCredentialHelper.h"
#include "Git/GitCredentials.h"
#include "Git/GitError.h"
#include "Hosting/GitHubBuildStatusClient.h"
#include "Hosting/GiteaAPI.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Platform/HelpButton.h"
#include "Setup/GitHubAccountView.h"

#include <QCoroFuture>

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

QLabel *wrappingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text makes sure that markup characters in an address or a server's message are shown
    // as they are and not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void useColor(QLabel *label, SemanticColor role)
{
    QPalette palette = label->palette();
    // The colour is resolved once from the label's current palette and then fixed on the label.
    palette.setColor(QPalette::WindowText, SemanticColors::color(role, palette));
    label->setPalette(palette);
}

void useSize(QLabel *label, int pixelSize, bool bold = false)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

// Takes the password out of an address before it is shown, so "name:password@" becomes "name@".
// Text that does not parse as a URL with a scheme, such as the short "git@host:path" form, comes
// back unchanged.
QString GitAccessSheet::shownOrigin(const QString &origin)
{
    const QUrl url(origin);
    if (url.isValid() && !url.scheme().isEmpty() && !url.password().isEmpty())
        return url.toString(QUrl::RemovePassword);
    return origin;
}

GitAccessSheet::GitAccessSheet(std::shared_ptr<SiteModel> model, AccessRequest request, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("gitAccessSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Zugang"));
    setFixedWidth(540);
    // This choice shapes the whole sheet. The token and account fields and the plain Git note are
    // created only in the other branch, so code using them has to rule out GitHub first.
    m_isGitHub = GitHubBuildStatusClient::make(m_request.origin, HostingSettings::gitHubAPIBase()).has_value();
    const std::optional<QString> user = GitCredentialHelper::user(m_request.origin);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 20, 20, 8);
    headerColumn->setSpacing(4);
    auto *title = wrappingLabel(tr("Zugang zu ") + shownOrigin(m_request.origin), header);
    title->setObjectName(QStringLiteral("accessTitle"));
    useSize(title, 15, true);
    // Caps the title at two lines, so a very long address cannot stretch the sheet.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    headerColumn->addWidget(title);
    auto *intro = wrappingLabel(tr("Der Ordner ist mit diesem Repository verbunden. Damit Ravelsund sichern und "
                                   "veröffentlichen kann, braucht es einmal deinen Zugang."),
                                header);
    useColor(intro, SemanticColor::secondaryText);
    headerColumn->addWidget(intro);
    column->addWidget(header);

    // The form.
    m_form = new QWidget(this);
    auto *formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(20, 8, 20, 0);
    formColumn->setSpacing(6);
    auto *group = new CardFrame(m_form);
    group->setObjectName(QStringLiteral("accessForm"));
    auto *groupColumn = new QVBoxLayout(group);
    groupColumn->setContentsMargins(12, 12, 12, 12);
    groupColumn->setSpacing(8);
    if (m_isGitHub) {
        groupColumn->addWidget(new GitHubAccountView(*m_model, group));
        formColumn->addWidget(group);
        // A user name in the origin ties the site to one account, and hasGitHubAccess then accepts
        // no other, so the footer names it.
        if (user) {
            m_footer = wrappingLabel(tr("Diese Website ist dem Konto „%1“ zugeordnet. Melde dich als %1 an; im Browser "
                                        "muss dafür dieses Konto bei GitHub angemeldet sein (sonst ein privates "
                                        "Fenster nehmen).")
                                         .arg(*user),
                                     m_form);
            m_footer->setObjectName(QStringLiteral("accessFooter"));
            useColor(m_footer, SemanticColor::secondaryText);
            useSize(m_footer, 12);
            formColumn->addWidget(m_footer);
        }
    } else {
        const std::optional<GiteaAPI::Located> located =
            GiteaAPI::repositoryFrom(m_request.origin, HttpExchange::sharedSession());
        // Without a recognisable repository address there is no token page to open, so the button
        // is left out and m_tokenPage must be tested before use.
        if (located) {
            m_tokenPage = new QPushButton(tr("Token-Seite in Gitea öffnen"), group);
            m_tokenPage->setObjectName(QStringLiteral("tokenPageButton"));
            m_tokenPage->setAutoDefault(false);
            // The page address is copied into the click handler because located ends with this
            // block.
            const QUrl page = located->api.tokenPage();
            connect(m_tokenPage, &QPushButton::clicked, this, [page] { Workspace::shared().openURL(page); });
            auto *pageRow = new QHBoxLayout();
            pageRow->addWidget(m_tokenPage);
            pageRow->addStretch(1);
            groupColumn->addLayout(pageRow);
        }
        auto *note = wrappingLabel(tr("Neues Token: Name „Ravelsund“, Berechtigung „repository: Lesen und Schreiben“ "
                                      "(und „user: Lesen“, dann trägt Ravelsund das Konto selbst ein)."),
                                   group);
        note->setObjectName(QStringLiteral("giteaTokenNote"));
        useColor(note, SemanticColor::secondaryText);
        useSize(note, 12);
        groupColumn->addWidget(note);
        auto *fields = new QFormLayout();
        fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->setHorizontalSpacing(12);
        m_token = new QLineEdit(group);
        m_token->setObjectName(QStringLiteral("tokenField"));
        m_token->setEchoMode(QLineEdit::Password);
        m_token->setPlaceholderText(tr("Token aus Gitea"));
        m_token->setAccessibleName(tr("Token"));
        // "Token" for Gitea; a plain Git server takes the account's password.
        auto *tokenLabel = new QLabel(tr("Token"), group);
        tokenLabel->setObjectName(QStringLiteral("tokenLabel"));
        tokenLabel->setBuddy(m_token);
        fields->addRow(tokenLabel, m_token);
        m_account = new QLineEdit(group);
        m_account->setObjectName(QStringLiteral("accountField"));
        m_account->setPlaceholderText(tr("Benutzername bei Gitea"));
        m_account->setAccessibleName(tr("Konto"));
        // The account starts with the name in the address, else the one
        // whose access the server refused, else the one stored for this
        // server, else the repository's owner (as Gitea names it, also below
        // a path prefix).
        const std::optional<QString> service = GitCredentials::keychainService(m_request.origin);
        // go() writes this key after storing the credentials, so the account used last is filled
        // in the next time.
        const QString stored =
            service ? QSettings().value(QStringLiteral("git.account.") + *service).toString() : QString();
        if (user)
            m_account->setText(*user);
        else if (m_request.account && !m_request.account->isEmpty())
            m_account->setText(*m_request.account);
        else if (!stored.isEmpty())
            m_account->setText(stored);
        else if (located)
            m_account->setText(located->owner);
        else if (const std::optional<QString> owner = GitCredentials::suggestedAccount(m_request.origin))
            m_account->setText(*owner);
        fields->addRow(tr("Konto"), m_account);
        groupColumn->addLayout(fields);
        // Shown once the server turned out to be no Gitea.
        m_gitNote = wrappingLabel(tr("Kein Gitea-Server – Zugang wird über Git geprüft"), group);
        m_gitNote->setObjectName(QStringLiteral("plainGitNote"));
        useColor(m_gitNote, SemanticColor::secondaryText);
        useSize(m_gitNote, 12);
        m_gitNote->setVisible(false);
        groupColumn->addWidget(m_gitNote);
        formColumn->addWidget(group);
        m_token->setFocus();
        // Connected only after the account has been filled in: updateEnabling touches the continue
        // button, which does not exist until further down.
        connect(m_token, &QLineEdit::textChanged, this, &GitAccessSheet::updateEnabling);
        connect(m_account, &QLineEdit::textChanged, this, &GitAccessSheet::updateEnabling);
    }
    column->addWidget(m_form);

    // The bottom: a problem over the whole width, then the buttons.
    auto *bottom = new QWidget(this);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(20, 16, 20, 20);
    bottomColumn->setSpacing(12);
    m_problemRow = new QWidget(bottom);
    auto *problemLayout = new QHBoxLayout(m_problemRow);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problemLayout->setSpacing(6);
    auto *warning = new QLabel(m_problemRow);
    const QColor orange = SemanticColors::color(SemanticColor::orange, palette());
    warning->setPixmap(SymbolIcon::icon(QStringLiteral("exclamationmark.triangle"), orange).pixmap(16, 16));
    warning->setProperty(SymbolIcon::symbolProperty, QStringLiteral("exclamationmark.triangle"));
    problemLayout->addWidget(warning, 0, Qt::AlignTop);
    m_problemText = wrappingLabel(QString(), m_problemRow);
    m_problemText->setObjectName(QStringLiteral("accessProblem"));
    m_problemText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    useColor(m_problemText, SemanticColor::orange);
    // A long server message is cut to about three lines; the text can be selected with the mouse.
    m_problemText->setMaximumHeight(m_problemText->fontMetrics().lineSpacing() * 3 + 2);
    problemLayout->addWidget(m_problemText, 1);
    m_problemRow->setVisible(false);
    bottomColumn->addWidget(m_problemRow);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    bottomColumn->addLayout(row);
    row->addWidget(new HelpButton(m_isGitHub ? QStringLiteral("pflege/github/") : QStringLiteral("pflege/website-in-gitea/"), bottom));
    row->addStretch(1);
    m_folder = new QPushButton(tr("Nur als Ordner öffnen"), bottom);
    m_folder->setObjectName(QStringLiteral("folderOnlyButton"));
    m_folder->setToolTip(tr("Ohne Git: speichert direkt im Ordner, mit Sicherungen"));
    // Without this, a focused side button in a dialog would take the Return key away from the
    // default button.
    m_folder->setAutoDefault(false);
    row->addWidget(m_folder);
    m_cancel = new QPushButton(tr("Abbrechen"), bottom);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    row->addWidget(m_cancel);
    m_continue = new QPushButton(tr("Weiter"), bottom);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setDefault(true);
    row->addWidget(m_continue);
    column->addWidget(bottom);

    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_continue->isEnabled())
            m_model->siteOpening()->launch(go());
    });
    connect(m_folder, &QPushButton::clicked, this, [this] {
        // Model and folder are copied first because closing the sheet may be the end of it; after
        // stopAndClose only these locals are used.
        const std::shared_ptr<SiteModel> model = m_model;
        const QString folder = m_request.folder;
        stopAndClose();
        model->siteOpening()->launch(model->siteOpening()->openAsFolder(folder));
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // A GitHub sign-in may still be waiting for the browser, and its task belongs to the
        // workspace and not to this sheet, so it is asked to stop explicitly.
        if (auto &task = m_model->git()->signInTask())
            task->request_stop();
        stopAndClose();
    });
    // Signing in happens inside the embedded account view, so these signals are what enables the
    // continue button for GitHub.
    connect(m_model->git(), &GitWorkspace::gitHubAccountsChanged, this, &GitAccessSheet::updateEnabling);
    connect(m_model->git(), &GitWorkspace::gitHubLoginChanged, this, &GitAccessSheet::updateEnabling);
    updateEnabling();
    adjustSize();
}

GitAccessSheet::~GitAccessSheet() = default;

// With a user name in the origin only that account counts: being signed in as someone else is not
// enough. Without a name, any existing login will do.
bool GitAccessSheet::hasGitHubAccess() const
{
    if (const std::optional<QString> user = GitCredentialHelper::user(m_request.origin))
        return m_model->git()->gitHubAccounts().contains(*user);
    return m_model->git()->gitHubLogin().has_value();
}

// Locks the form and the continue button during a check. The cancel and folder buttons lie outside
// the form and stay usable, so a slow server can be abandoned.
void GitAccessSheet::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    m_form->setEnabled(!working);
    updateEnabling();
    emit workingChanged();
}

// An empty optional clears the text and hides the row; the sheet is resized either way, since the
// row takes up height only while visible.
void GitAccessSheet::setProblem(std::optional<QString> problem)
{
    m_problem = std::move(problem);
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemRow->setVisible(m_problem.has_value());
    adjustSize();
    emit problemChanged();
}

void GitAccessSheet::updateEnabling()
{
    bool enabled = !m_working;
    if (m_isGitHub)
        enabled = enabled && hasGitHubAccess();
    else
        enabled = enabled && !m_token->text().isEmpty() && !m_account->text().isEmpty();
    m_continue->setEnabled(enabled);
}

// Raising the generation first makes a running go() stale, so it ends at its next check and does
// not store or open anything after the sheet was dismissed.
void GitAccessSheet::stopAndClose()
{
    ++m_generation;
    setWorking(false);
    reject();
}

QCoro::Task<> GitAccessSheet::go()
{
    // If this run gets number 5 and the user cancels, the counter moves to 6; on resuming, the run
    // sees that 5 is no longer current and stops.
    const int generation = ++m_generation;
    QPointer<GitAccessSheet> self(this);
    // These copies live in the coroutine's frame and stay valid even if the sheet is deleted
    // during a wait.
    const std::shared_ptr<SiteModel> model = m_model;
    const AccessRequest request = m_request;
    setProblem(std::nullopt);

    if (m_isGitHub) {
        // GitHub access is already in place when the button is enabled, so there is nothing to
        // check. The sheet closes before the site opens, and only the local copies are used from
        // here on.
        accept();
        co_await model->siteOpening()->open(request.folder, request.newOrigin);
        co_return;
    }

    const std::optional<GiteaAPI::Located> located =
        GiteaAPI::repositoryFrom(request.origin, HttpExchange::sharedSession());
    const std::optional<QString> service = GitCredentials::keychainService(request.origin);
    // Both are needed later: the located repository for asking the server, the service name for
    // storing the credentials. Stopping here means nothing has been sent yet.
    if (!located || !service) {
        setProblem(tr("Mit dieser Adresse kann Ravelsund keinen Zugang einrichten."));
        co_return;
    }
    // A token goes only where nobody on the way can read it.
    if (!GitCredentials::maySendToken(request.origin)) {
        setProblem(tr("Über http schickt Ravelsund keinen Token. Bitte die https-Adresse des Servers als „origin“ "
                      "eintragen."));
        co_return;
    }

    setWorking(true);
    const QString token = m_token->text().trimmed();
    QString account = m_account->text();
    // Used after waits, so it tests the guarded pointer before it touches any member. A stale run
    // stays silent and cannot overwrite the message or the working state of a newer one.
    const auto fail = [self, this, generation](const QString &problem) {
        if (self && m_generation == generation) {
            setProblem(problem);
            setWorking(false);
        }
    };
    // Only a server known as Gitea (its API answered so without credentials)
    // is sent what was typed as a token, and it names the token's owner; any
    // other server is asked through Git, where its password belongs.
    bool gitea = false;
    std::optional<QString> login;
    {
        const GiteaAPI api = located->api;
        try {
            QCoro::Task<QString> asking = api.version();
            co_await std::move(asking);
            gitea = true;
        } catch (const GiteaAPI::APIError &error) {
            // Only an unreachable server ends the attempt. Other errors mean that something
            // answered, so gitea stays false and the check goes on through Git.
            if (error.kind() == GiteaAPI::APIError::Kind::unreachable) {
                fail(error.description());
                co_return;
            }
        } catch (...) {
            // An answer, but not Gitea's.
        }
        if (gitea && self && m_generation == generation) {
            try {
                QCoro::Task<std::optional<QString>> asking = api.login(token);
                // The result may be empty even though the token was accepted; the account typed in
                // the form is then kept.
                login = co_await asking;
            } catch (const Error &error) {
                fail(error.description());
                co_return;
            } catch (const std::exception &error) {
                fail(QString::fromUtf8(error.what()));
                co_return;
            }
        }
    }
    // The members used below are valid only while the sheet exists, so this check has to stand
    // between the waits above and the first access to the form.
    if (!self || m_generation != generation)
        co_return;
    if (!gitea) {
        m_gitNote->setVisible(true);
        // Gitea's token page and its advice mean nothing here.
        if (m_tokenPage)
            m_tokenPage->hide();
        if (auto *giteaNote = findChild<QLabel *>(QStringLiteral("giteaTokenNote")))
            giteaNote->hide();
        // The label was only a local variable in the constructor, so it is found again by its
        // object name; renaming it there would silently break this step.
        if (auto *tokenLabel = findChild<QLabel *>(QStringLiteral("tokenLabel")))
            tokenLabel->setText(tr("Passwort"));
        m_token->setAccessibleName(tr("Passwort"));
        m_token->setPlaceholderText(tr("Passwort oder Token"));
        m_account->setPlaceholderText(tr("Benutzername"));
        adjustSize();
        // The server's list of what a push may update: given only to an
        // account that may upload.
        std::exception_ptr failure;
        try {
            QFuture<QStringList> checking =
                runInPool([origin = request.origin, credentials = GitCredentials{account, token}] {
                    return GitAccessCheck::pushableReferences(origin, credentials);
                });
            co_await checking;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            QString problem;
            try {
                std::rethrow_exception(failure);
            } catch (const GitError &error) {
                // A refused sign-in gets its own wording because the user can correct it in this
                // form; other errors are explained by the workspace.
                problem = error.kind() == GitError::Kind::authentication
                              ? tr("Der Server lehnt Konto oder Passwort ab. Bitte beides prüfen.")
                              : GitWorkspace::explain(error);
            } catch (const std::exception &error) {
                problem = GitWorkspace::explain(error);
            }
            fail(problem);
            co_return;
        }
    }
    // Closed while the server answered: nothing is kept.
    if (!self || m_generation != generation)
        co_return;
    if (login) {
        // The server knows whose token it is, so its answer replaces what was typed: "anna" in the
        // field becomes "maria" if the token is hers. This must happen before the credentials are
        // put together.
        account = *login;
        m_account->setText(account);
    }

    const GitCredentials credentials{account, token};
    try {
        // Capturing by reference works here because this coroutine waits for the task, and its
        // frame keeps credentials and service alive until then.
        QCoro::Task<> saving = AsyncKeychain::run([&] { credentials.saveToKeychain(*service); });
        co_await std::move(saving);
    } catch (const Error &error) {
        if (self) {
            setProblem(error.description());
            setWorking(false);
        }
        co_return;
    }
    if (!self || m_generation != generation)
        co_return;
    // The account is remembered only after the keychain step went through without an error, so a
    // failed save does not change what is suggested next time.
    QSettings().setValue(QStringLiteral("git.account.") + *service, account);
    QCoro::Task<bool> sharing = GitCredentialHelper::share(credentials, request.origin, request.folder);
    co_await sharing;
    if (!self || m_generation != generation)
        co_return;
    // The working state ends before the sheet is accepted, so listeners see it idle when it
    // closes. Opening comes last and relies on the local copies alone.
    setWorking(false);
    accept();
    co_await model->siteOpening()->open(request.folder, request.newOrigin);
}

} // namespace Ravelsund
