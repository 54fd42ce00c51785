/*
 * Runs a step-by-step dialog that creates or picks a website folder, connects it to a Git server
 * if wanted and opens it. What the user entered and the steps found sits in m_state; changes to it
 * are followed by refresh(), which derives titles, buttons and pages from it anew. The forward
 * button and Return in an address field go through startNext() to next(), which marks the wizard
 * as working around runStep(); that does the current step's work and calls go() to append the
 * following one. Steps are coroutines, so after a wait they test a QPointer before using members.
 */
#include "Setup/SetupWizard.h"

#include "Foundation/PoolRun.h"

#include "Git/AsyncKeychain.h"
#include "Collections/CollectionWidgets.h"
#include "Git/GitCredentials.h"
#include "Git/GitIdentity.h"
#include "Git/RemoteAddress.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Platform/HelpButton.h"
#include "Platform/Launch.h"
#include "Platform/SemanticColor.h"
#include "ProjectModel/EntryTemplate.h"
#include "Setup/SiteCreation.h"
#include "Tooling/Shell.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QCoroFuture>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

// The setters write these settings on each change and the constructor reads them back, so a later
// run starts with the previous input. The author is stored under git.author only after an upload.
const QString accountKey = QStringLiteral("clone.account");
const QString emailKey = QStringLiteral("clone.email");
const QString repositoryKey = QStringLiteral("setup.giteaRepository");

// Cuts only spaces and tabs from both ends. canGoOn() uses it so that an account of blanks alone
// counts as missing.
QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// The full name of the user's account (the first part of its GECOS field).
QString fullUserName()
{
    // getpwuid() returns a pointer into storage it owns, so the text is copied at once. A field
    // such as "Full Name,Room 12" gives "Full Name"; a user without a passwd entry gives an empty
    // string.
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
    return {};
}

} // namespace

SetupWizard::SetupWizard(std::shared_ptr<SiteModel> model, std::function<void()> onClone,
                         std::unique_ptr<SiteCreation> creator, QString defaultParent, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
    , m_onClone(std::move(onClone))
    , m_creator(std::move(creator))
{
    setObjectName(QStringLiteral("setupWizard"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Website einrichten"));
    setFixedSize(600, 560);

    // The state is filled directly instead of through the setters, because they call refresh(),
    // which needs the widgets built further down.
    const QSettings settings;
    m_state.parent = std::move(defaultParent);
    m_state.account = settings.value(accountKey).toString();
    m_state.email = settings.value(emailKey).toString();
    m_state.repoAddress = settings.value(repositoryKey).toString();
    // The name given before, else the login's full name.
    m_state.author = settings.value(QStringLiteral("git.author")).toString().trimmed();
    if (m_state.author.isEmpty())
        m_state.author = fullUserName();
    // Without a creator the create step returns at once and does nothing, so the choice starts on
    // an existing folder.
    if (!m_creator)
        m_state.source = Source::folder;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 8);
    header->setSpacing(4);
    m_title = CollectionWidgets::title(QString(), this);
    m_title->setObjectName(QStringLiteral("wizardTitle"));
    header->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("wizardSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::PlainText);
    CollectionWidgets::colour(m_subtitle, SemanticColor::secondaryText);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    // Pages.
    m_scroll = CollectionWidgets::pageScroll(this);
    m_pages = new QStackedWidget(m_scroll);
    m_scroll->setWidget(m_pages);
    column->addWidget(m_scroll, 1);
    buildPages();

    // Footer: a problem over the whole width (its text can be long), then
    // the progress and the buttons.
    auto *footerColumn = new QVBoxLayout;
    footerColumn->setContentsMargins(20, 12, 20, 20);
    footerColumn->setSpacing(10);
    m_problem = CollectionWidgets::symbolLabel(QStringLiteral("exclamationmark.triangle"), QString(),
                                               SemanticColor::orange, this);
    m_problem->setObjectName(QStringLiteral("problem"));
    auto *problemText = m_problem->findChild<QLabel *>(QStringLiteral("text"));
    problemText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // At most about four lines: with a line spacing of 17 the limit is 70 pixels, so a long
    // message cannot squeeze the pages out of the fixed-size window.
    problemText->setMaximumHeight(problemText->fontMetrics().lineSpacing() * 4 + 2);
    m_problem->hide();
    footerColumn->addWidget(m_problem);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *spinner = new QProgressBar(this);
    spinner->setObjectName(QStringLiteral("progress"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    m_progress = spinner;
    m_progress->hide();
    footer->addWidget(m_progress, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_helpHolder = new QWidget(this);
    auto *helpLayout = new QHBoxLayout(m_helpHolder);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(m_helpHolder, 0, Qt::AlignVCenter);
    m_cancel = new QPushButton(tr("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a QDialog are auto-default and would take over Return when focused; here
    // Return is left to the forward button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &SetupWizard::reject);
    footer->addWidget(m_cancel);
    m_back = new QPushButton(tr("Zurück"), this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &SetupWizard::back);
    footer->addWidget(m_back);
    m_forward = new QPushButton(this);
    m_forward->setObjectName(QStringLiteral("forward"));
    m_forward->setDefault(true);
    connect(m_forward, &QPushButton::clicked, this, [this] {
        // Checked again at the click, since the button's state dates from the last refresh() and a
        // second start would interleave two steps.
        if (canGoOn() && !m_state.working)
            startNext();
    });
    footer->addWidget(m_forward);
    footerColumn->addLayout(footer);
    column->addLayout(footerColumn);

    if (m_creator)
        connect(m_creator.get(), &SiteCreation::changed, this, &SetupWizard::refresh);
    connect(m_model->git(), &GitWorkspace::gitHubLoginChanged, this, &SetupWizard::refresh);
    connect(m_model->git(), &GitWorkspace::gitHubCodeChanged, this, &SetupWizard::refresh);
    refresh();
}

SetupWizard::~SetupWizard() = default;

// -- computed ---------------------------------------------------------------

SetupWizard::Header SetupWizard::header(const State &state)
{
    const QString access = QStringLiteral("pflege/zugang/");
    const QString gitea = QStringLiteral("pflege/website-in-gitea/");
    const QString github = QStringLiteral("pflege/github/");
    switch (state.step()) {
    case Step::source:
        return {tr("Website einrichten"),
                tr("Der Assistent führt Schritt für Schritt durch, mit „Zurück“ lässt sich jede Wahl ändern."), access,
                state.source == Source::git ? tr("Weiter zu „Aus Git holen“") : tr("Weiter")};
    case Step::create:
        return {tr("Neue Website anlegen"),
                tr("Legt eine Astro-Website mit Blog an und richtet Ravelsund darin ein. Braucht Node."), access,
                tr("Anlegen")};
    case Step::folder:
        return {tr("Vorhandene Website prüfen"),
                tr("Ravelsund sieht nach, ob der Ordner eine Astro-Website ist und was ihm noch fehlt."), access,
                tr("Weiter")};
    case Step::destination:
        return {tr("Wo soll die Website liegen?"),
                tr("Mit einem Git-Server können mehrere Leute an der Website arbeiten, und jede Änderung bleibt "
                   "nachvollziehbar."),
                access, state.destination == Destination::local ? tr("Öffnen") : tr("Weiter")};
    case Step::giteaRepo:
        return {tr("Repository in Gitea"),
                tr("Die Website bekommt ein eigenes, leeres Repository. Das legt ein Admin in Gitea an; du kopierst "
                   "nur seine Adresse."),
                gitea, tr("Weiter")};
    case Step::giteaAccess:
        if (state.plainGit)
            return {tr("Zugang zum Git-Server"),
                    tr("Dein Konto und Passwort (oder Token) auf dem Server. Das Passwort kommt in den Schlüsselbund, "
                       "nicht in eine Datei."),
                    gitea, tr("Prüfen und weiter")};
        return {tr("Zugang zu Gitea"),
                tr("Ein Token ist ein Passwort nur für Ravelsund. Es kommt in den Schlüsselbund, nicht in eine "
                   "Datei."),
                gitea, tr("Prüfen und weiter")};
    case Step::githubAccount:
        return {tr("Bei GitHub anmelden"),
                tr("Ravelsund meldet sich mit deinem GitHub-Konto an, wie VS Code. Ein Token zum Kopieren braucht es "
                   "nicht."),
                github, tr("Weiter")};
    case Step::githubRepo:
        return {tr("Repository auf GitHub"),
                tr("Die Website bekommt ein eigenes, leeres Repository. Das legt ein Admin auf GitHub an und gibt dir "
                   "Schreibrecht."),
                github, tr("Prüfen und weiter")};
    case Step::upload:
        return {tr("Hochladen"), tr("Zum Schluss lädt Ravelsund die Website hoch und öffnet sie zum Bearbeiten."),
                state.destination == Destination::github ? github : gitea, tr("Hochladen und öffnen")};
    }
    return {};
}

// Decides whether the forward button is enabled. What it needs from the model and the keychain
// comes in through Outside, so it asks neither itself. Return in an address field skips this rule,
// which is why runStep() tests the Gitea address again.
bool SetupWizard::canGoOn(const State &state, const Outside &outside)
{
    switch (state.step()) {
    case Step::source:
        return true;
    case Step::create:
        return !EntryTemplate::slug(state.name).isEmpty();
    case Step::folder:
        // An Astro site passes with at least one schema, or with no content configuration at all.
        // A configuration with a schemaCount of 0 is held back.
        return state.check && state.check->isAstro && (state.check->schemaCount > 0 || !state.check->hasContentConfig);
    case Step::destination:
        return state.destination == Destination::local || !state.check || !state.check->originURL;
    case Step::giteaRepo:
        // An address with only the server passes as well, so that runStep() can explain the
        // missing owner and name instead of leaving a disabled button.
        return GiteaAPI::repositoryFrom(state.repoAddress, HttpExchange::sharedSession()).has_value()
               || GiteaAPI::isServerOnly(state.repoAddress);
    case Step::giteaAccess:
        // A token never travels unencrypted to another computer.
        if (state.api && !GitCredentials::maySendToken(state.api->server().toString()))
            return false;
        return !trimmedBlanks(state.account).isEmpty() && (!state.token.isEmpty() || outside.hasStoredToken);
    case Step::githubAccount:
        return outside.gitHubLogin.has_value() && !outside.gitHubCodeShown;
    case Step::githubRepo:
        return GitHubRepoCheck::make(state.gitHubAddress, HostingSettings::gitHubAPIBase(),
                                     HttpExchange::sharedSession())
            .has_value();
    case Step::upload:
        // GitHub needs no email here because uploadToGitHub() derives one from the login.
        return !state.author.isEmpty()
               && (state.destination == Destination::github || GitIdentity::isPlausibleEmail(state.email));
    }
    return false;
}

bool SetupWizard::canGoOn() const
{
    Outside outside;
    outside.gitHubLogin = m_model->git()->gitHubLogin();
    outside.gitHubCodeShown = m_model->git()->gitHubCode().has_value();
    // The keychain is asked only where the rule needs it.
    if (step() == Step::giteaAccess && m_state.token.isEmpty())
        outside.hasStoredToken = hasStoredToken();
    return canGoOn(m_state, outside);
}

// Answers from the cached result and never opens the keychain itself, so it can run in every
// refresh(). The result counts only for the service and account it was asked for; for another
// pair, or while the answer is pending, this returns false.
bool SetupWizard::hasStoredToken() const
{
    const std::optional<QString> service = keychainService(m_state);
    if (!service || m_state.account.isEmpty())
        return false;
    return m_askedKeychain == std::pair(*service, m_state.account) && m_storedToken;
}

// Called at the end of each refresh(), and its answer causes another refresh(); the comparison
// with m_askedKeychain ends that loop. Typing the account "an" with an empty token field asks for
// "a" and then for "an".
void SetupWizard::askKeychain()
{
    const std::optional<QString> service = keychainService(m_state);
    if (step() != Step::giteaAccess || !m_state.token.isEmpty() || !service || m_state.account.isEmpty())
        return;
    const std::pair<QString, QString> key(*service, m_state.account);
    if (m_askedKeychain == key)
        return;
    // Set before the launch, with the old answer cleared, so that a yes for the previous account
    // cannot enable the forward button for this one.
    m_askedKeychain = key;
    m_storedToken = false;
    m_model->launch(this, takeKeychainAnswer(key.first, key.second));
}

// The parameters are taken by value because the coroutine outlives the call in askKeychain(). An
// answer for "a" that arrives after "an" was asked is dropped.
QCoro::Task<> SetupWizard::takeKeychainAnswer(QString service, QString account)
{
    QPointer<SetupWizard> self(this);
    bool stored = false;
    QCoro::Task<> asking = AsyncKeychain::run([&] { stored = GitCredentials::hasKeychainEntry(service, account); });
    co_await std::move(asking);
    // A newer question took over, or the wizard is gone.
    if (!self || m_askedKeychain != std::pair(service, account))
        co_return;
    m_storedToken = stored;
    refresh();
}

// -- the flow ---------------------------------------------------------------

void SetupWizard::startNext()
{
    // Launched on the model and not on the wizard, because some steps close the wizard with
    // accept() and still have to open the site afterwards.
    m_model->launch(m_model.get(), next());
}

// Brackets one step: the old problem goes first, then working locks the pages and buttons. It is
// lifted only if the wizard still exists, since the step may have closed it.
QCoro::Task<> SetupWizard::next()
{
    QPointer<SetupWizard> self(this);
    setProblem(std::nullopt);
    setWorking(true);
    auto running = runStep();
    co_await running;
    if (self)
        setWorking(false);
}

// Does the work of the current step and then calls go(), or returns without it, which leaves the
// page as it is. Values needed after accept() are copied into locals first, and the local
// shared_ptr keeps the model alive without the wizard.
QCoro::Task<> SetupWizard::runStep()
{
    QPointer<SetupWizard> self(this);
    const std::shared_ptr<SiteModel> model = m_model;
    switch (step()) {
    case Step::source:
        switch (m_state.source) {
        case Source::newSite:
            go(Step::create);
            break;
        case Source::folder:
            go(Step::folder);
            break;
        case Source::git: {
            // The window shows the clone sheet once this sheet has gone.
            const std::function<void()> onClone = m_onClone;
            // onClone is a copy because accept() may lead to the wizard's destruction, and with it
            // that of m_onClone.
            accept();
            if (onClone)
                onClone();
            break;
        }
        }
        co_return;
    case Step::create: {
        if (!m_creator)
            co_return;
        auto creating = m_creator->create(m_state.name, m_state.parent, m_state.keepSamples);
        co_await creating;
        if (!self)
            co_return;
        const SiteCreation::State created = m_creator->state();
        if (created.kind == SiteCreation::State::Kind::failed) {
            setProblem(created.message);
        } else if (created.kind == SiteCreation::State::Kind::done) {
            m_state.folder = created.folder;
            // A new site skips the folder page, so the check is run here; canGoOn() reads it on
            // the destination page.
            m_state.check = SiteFolderCheck::run(created.folder);
            go(Step::destination);
        }
        co_return;
    }
    case Step::folder:
        go(Step::destination);
        co_return;
    case Step::destination:
        switch (m_state.destination) {
        case Destination::local: {
            if (!m_state.folder)
                co_return;
            const QString folder = *m_state.folder;
            // A failed save stops here with the wizard still open, before open() is called while
            // edits are unsaved.
            auto saving = saveEdits();
            const bool saved = co_await saving;
            if (!saved || !self)
                co_return;
            accept();
            auto opening = model->siteOpening()->open(folder);
            co_await opening;
            co_return;
        }
        case Destination::gitea:
        case Destination::github:
            // Only suggests a name: one entered earlier stays, even after going back. For
            // /srv/verein the slug is made from "verein".
            if (m_state.repoName.isEmpty() && m_state.folder)
                setRepoName(EntryTemplate::slug(QDir(*m_state.folder).dirName()));
            go(m_state.destination == Destination::gitea ? Step::giteaRepo : Step::githubAccount);
            co_return;
        }
        co_return;
    case Step::giteaRepo: {
        const std::optional<GiteaAPI::Located> located =
            GiteaAPI::repositoryFrom(m_state.repoAddress, HttpExchange::sharedSession());
        if (!located) {
            setProblem(tr("Das ist die Adresse des Servers. Es fehlt der Teil mit Besitzer und Name, z. B. "
                          "…/verein/website.git – im Repository oben rechts den HTTP-Link kopieren."));
            co_return;
        }
        // A server without Gitea's API is a plain Git server: the access
        // step asks Git itself.
        bool plainGit = false;
        try {
            // The version itself is not used: an answer without an exception is what identifies a
            // Gitea, and the kind of failure sorts the rest.
            auto asking = located->api.version();
            co_await asking;
        } catch (const GiteaAPI::APIError &error) {
            // A refusal or an error status: a server without Gitea's API
            // (a plain Git server); a page that answers, but not as Gitea, or
            // no answer: no repository server here.
            using Kind = GiteaAPI::APIError::Kind;
            if (error.kind() == Kind::unreachable || error.kind() == Kind::notGitea) {
                if (self)
                    setProblem(GitWorkspace::explain(error));
                co_return;
            }
            plainGit = true;
        } catch (const std::exception &error) {
            if (self)
                setProblem(GitWorkspace::explain(error));
            co_return;
        }
        if (!self)
            co_return;
        // Written only now, so a probe that ends the step leaves no new server data behind.
        // setRepoAddress() clears api and plainGit again when the address changes.
        m_state.api = located->api;
        m_state.plainGit = plainGit;
        m_state.repoOwner = located->owner;
        m_state.repoPathName = located->name;
        // On a plain server the first part of the path names no account.
        if (m_state.account.isEmpty() && !plainGit)
            setAccount(located->owner);
        // The keychain's answer for the server and the account is there
        // when the page shows; it is read off the GUI thread.
        if (const std::optional<QString> service = keychainService(m_state); service && !m_state.account.isEmpty()) {
            const std::pair<QString, QString> key(*service, m_state.account);
            bool stored = false;
            QCoro::Task<> asking =
                AsyncKeychain::run([&] { stored = GitCredentials::hasKeychainEntry(key.first, key.second); });
            co_await std::move(asking);
            if (!self)
                co_return;
            // Recorded as the question already asked, so the refresh() inside go() finds the pair
            // known and does not ask a second time.
            m_askedKeychain = key;
            m_storedToken = stored;
        }
        go(Step::giteaAccess);
        co_return;
    }
    case Step::giteaAccess: {
        if (!m_state.api)
            co_return;
        // A Gitea names the token's owner; a plain Git server is asked
        // through Git itself.
        if (!m_state.plainGit) {
            const GiteaAPI api = *m_state.api;
            std::optional<QString> login;
            try {
                QCoro::Task<QString> reading = currentToken(m_state);
                const QString token = co_await std::move(reading);
                if (!self)
                    co_return;
                auto asking = api.login(token);
                login = co_await asking;
            } catch (const std::exception &error) {
                if (self)
                    setProblem(GitWorkspace::explain(error));
                co_return;
            }
            if (!self)
                co_return;
            // The token's owner replaces the typed account, so that account and token belong
            // together. Without a name in the answer the typed one stays.
            if (login)
                setAccount(*login);
        }
        QCoro::Task<> checking = m_state.plainGit ? checkPlainGitAccess() : checkRepository();
        co_await std::move(checking);
        // Only a repository in the state leads on to the upload page; without one the wizard stays
        // here.
        if (self && m_state.repository) {
            auto going = goToUpload();
            co_await going;
        }
        co_return;
    }
    case Step::githubAccount:
        go(Step::githubRepo);
        co_return;
    case Step::githubRepo: {
        auto checking = checkGitHubRepository();
        co_await checking;
        if (self && m_state.gitHubRepo) {
            auto going = goToUpload();
            co_await going;
        }
        co_return;
    }
    case Step::upload: {
        auto uploading = upload();
        co_await uploading;
        co_return;
    }
    }
}

// Success is read from hasChanges() after saving. Only the local model is used after the wait, so
// this needs no QPointer; the callers test theirs.
QCoro::Task<bool> SetupWizard::saveEdits()
{
    const std::shared_ptr<SiteModel> model = m_model;
    if (!model->hasChanges())
        co_return true;
    auto saving = model->save();
    co_await saving;
    // The model reports a failed save itself.
    co_return !model->hasChanges();
}

// Works out the plan before the upload page shows, on a pool thread so that the window stays
// responsive. It is stored with the folder it was made for and replaces the plan of an earlier
// pass.
QCoro::Task<> SetupWizard::goToUpload()
{
    QPointer<SetupWizard> self(this);
    if (m_state.folder) {
        const QString folder = *m_state.folder;
        QFuture<SiteUpload::Plan> reading = runInPool([folder] { return SiteUpload::plan(folder); });
        const SiteUpload::Plan plan = co_await reading;
        if (!self)
            co_return;
        m_plan.emplace(folder, plan);
    }
    go(Step::upload);
}

// The list of steps is the path walked so far: after source and folder, go(Step::destination)
// makes it three entries long, and back() drops the last one. A problem belongs to the page that
// raised it and is cleared with the move.
void SetupWizard::go(Step step)
{
    m_state.problem.reset();
    m_state.steps.append(step);
    refresh();
}

// At least one entry must stay, so that there is a current step to show. The input on the page
// left is kept; only the path gets shorter.
void SetupWizard::back()
{
    if (m_state.working || m_state.steps.size() < 2)
        return;
    m_state.problem.reset();
    m_state.steps.removeLast();
    refresh();
}

std::optional<QString> SetupWizard::runningQuestion() const
{
    if (!m_state.working)
        return std::nullopt;
    if (m_state.step() == Step::create)
        return tr("Die neue Website wird noch angelegt. Abbrechen und beenden?");
    return tr("Die Einrichtung läuft noch. Abbrechen und beenden?");
}

// Escape and closing the window reach QDialog through reject() too, so disabling the cancel button
// alone would not hold them off. accept() is not affected, which lets a running step close the
// wizard.
void SetupWizard::reject()
{
    // The sheet cannot be left halfway through a creation, check or upload.
    if (m_state.working)
        return;
    QDialog::reject();
}

void SetupWizard::setProblem(std::optional<QString> text)
{
    m_state.problem = std::move(text);
    refresh();
}

void SetupWizard::setWorking(bool working)
{
    m_state.working = working;
    refresh();
}

// -- edits ------------------------------------------------------------------

void SetupWizard::setSource(Source source)
{
    m_state.source = source;
    refresh();
}

void SetupWizard::setDestination(Destination destination)
{
    m_state.destination = destination;
    refresh();
}

void SetupWizard::setName(const QString &name)
{
    m_state.name = name;
    refresh();
}

void SetupWizard::setRepoAddress(const QString &address)
{
    m_state.repoAddress = address;
    // Stored without user information: a token typed into the address
    // never reaches the settings.
    QSettings().setValue(repositoryKey, RemoteAddress::redacted(address));
    // Repository, API and kind of server were found for the old address and must not be used with
    // the new one.
    m_state.repository.reset();
    m_state.api.reset();
    m_state.plainGit = false;
    refresh();
}

void SetupWizard::setGitHubAddress(const QString &address)
{
    m_state.gitHubAddress = address;
    m_state.gitHubRepo.reset();
    refresh();
}

void SetupWizard::setToken(const QString &token)
{
    // Kept in the state and not written to the settings; upload() puts a typed token into the
    // keychain after a successful upload.
    m_state.token = token;
    refresh();
}

void SetupWizard::setAccount(const QString &account)
{
    m_state.account = account;
    QSettings().setValue(accountKey, account);
    refresh();
}

void SetupWizard::setEmail(const QString &email)
{
    m_state.email = email;
    QSettings().setValue(emailKey, email);
    refresh();
}

void SetupWizard::setAuthor(const QString &author)
{
    // Not stored here, unlike account and email: git.author is written once an upload has
    // succeeded.
    m_state.author = author;
    refresh();
}

void SetupWizard::setRepoName(const QString &name)
{
    m_state.repoName = name;
    refresh();
}

QCoro::Task<> SetupWizard::prefillEmail()
{
    QPointer<SetupWizard> self(this);
    if (!m_state.email.isEmpty())
        co_return;
    auto asking = Shell::output(QStringLiteral("git config --get user.email"), QDir::homePath());
    const std::pair<int, QString> answer = co_await asking;
    // Tested a second time because the user can type an address while Git is running, and that one
    // must win.
    if (!self || !m_state.email.isEmpty())
        co_return;
    // Git exits with a code other than 0 if user.email is unset, and the field then stays empty.
    // setEmail() also stores the accepted address in the settings.
    if (answer.first == 0 && GitIdentity::isPlausibleEmail(answer.second))
        setEmail(answer.second);
}

void SetupWizard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_prefilled)
        return;
    m_prefilled = true;
    // Tied to the sheet: its end goes with the sheet.
    launch(this, prefillEmail(), [](const QString &) {});
}

bool SetupWizard::eventFilter(QObject *watched, QEvent *event)
{
    // Return in the address fields starts the step's action, whatever the
    // forward rule says; the step explains incomplete input itself.
    if (event->type() == QEvent::KeyPress
        && (watched == m_repoAddressField || watched == m_gitHubAddressField)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!m_state.working)
                startNext();
            // Consumed even while a step runs; passed on, Return could also press the dialog's
            // default button and start the step twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// -- display ----------------------------------------------------------------

QString SetupWizard::shownProblem() const
{
    // isHidden() reports an explicit hide() and ignores whether the dialog itself is on screen, so
    // the answer also holds before the first show.
    return m_problem->isHidden() ? QString() : m_problem->findChild<QLabel *>(QStringLiteral("text"))->text();
}

bool SetupWizard::progressShown() const
{
    return !m_progress->isHidden();
}

void SetupWizard::refresh()
{
    const Header shown = header(m_state);
    m_title->setText(shown.title);
    m_subtitle->setText(shown.subtitle);
    // A new help button is built only when the path changes, so edits within a page leave it
    // alone; the property holds the path of the last one.
    if (m_helpHolder->property("path").toString() != shown.helpPath) {
        m_helpHolder->setProperty("path", shown.helpPath);
        for (HelpButton *old : m_helpHolder->findChildren<HelpButton *>()) {
            old->hide();
            // Detached at once because deleteLater() waits for the event loop; until then another
            // refresh() could find the old button among the children again.
            old->setParent(nullptr);
            old->deleteLater();
        }
        auto *help = new HelpButton(shown.helpPath, m_helpHolder);
        help->setObjectName(QStringLiteral("help"));
        m_helpHolder->layout()->addWidget(help);
    }

    CollectionWidgets::setNote(m_problem, m_state.problem);
    // A problem hides the bar even though working stays set until next() ends the step.
    m_progress->setVisible(!m_state.problem && m_state.working);

    const bool working = m_state.working;
    m_scroll->setEnabled(!working);
    m_cancel->setEnabled(!working);
    m_back->setVisible(m_state.steps.size() >= 2);
    m_back->setEnabled(!working);
    m_forward->setText(shown.nextTitle);
    m_forward->setEnabled(!working && canGoOn());

    refreshPages();
    askKeychain();
}

} // namespace Ravelsund
