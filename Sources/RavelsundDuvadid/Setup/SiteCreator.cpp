/*
 * Builds a new site by running command-line tools one after another and recording state and log
 * lines for whoever listens. create is the path through it: it checks name and folder, then Node,
 * scaffolds, adjusts files, adds components, runs astro sync, writes the configuration and
 * commits. run starts the logged commands and leaves the latest output in m_output, from which
 * fail picks the line shown as detail. m_made and m_madeParents name what a failure has to remove,
 * so they are set just before scaffolding and cleared once the configuration is written. A commit
 * that fails does not fail the run: its message waits in m_pendingCommit for commitWithIdentity.
 */
#include "Setup/SiteCreator.h"

#include "Components/ComponentCopyPlan.h"
#include "Components/ComponentDependencies.h"
#include "Foundation/Error.h"
#include "Foundation/ShellQuote.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/EntryTemplate.h"
#include "ProjectModel/ProjectConfig.h"
#include "Tooling/ComponentLibrary.h"
#include "Tooling/AstroIntegrations.h"
#include "Tooling/SchemaGitignore.h"
#include "Tooling/SemVer.h"
#include "Tooling/SemVerRange.h"
#include "Tooling/Shell.h"
#include "Tooling/ToolErrorLine.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

#include <filesystem>

namespace Ravelsund {

// The library functions are defaults; setSitePackages and setInstallSpecs replace them, and
// addComponents calls whichever is set at that time.
SiteCreator::SiteCreator(QObject *parent)
    : QObject(parent), m_sitePackages(&ComponentLibrary::packages), m_installSpecs(&ComponentLibrary::installSpecs)
{}

QString SiteCreator::title(Step step)
{
    switch (step) {
    case Step::scaffold:
        return tr("Vorlage kopieren, Abhängigkeiten installieren, Git anlegen");
    case Step::components:
        return tr("Komponenten aus der Bibliothek übernehmen");
    case Step::sync:
        return tr("Schemas erzeugen (astro sync)");
    case Step::configure:
        return tr("Ravelsund einrichten (.ravelsund.json)");
    case Step::commit:
        return tr("Einrichtung committen");
    }
    // Reached only with a value outside the enum. The switch has no default, so a compiler can
    // warn when a new step lacks a title.
    return {};
}

QString SiteCreator::scaffoldCommand(const QString &slug)
{
    // The release is pinned: a new major of create-astro may ask for a Node
    // the machine does not have, or lay the template out differently.
    return QStringLiteral("npx -y create-astro@") + QString::fromUtf16(createAstroVersion) + u' ' + shellQuoted(slug) +
           QStringLiteral(" --template blog --install --git --no-ai --skip-houston --yes");
}

QString SiteCreator::installCommand()
{
    return QStringLiteral("npm install");
}

QString SiteCreator::identityCommand(const QString &name, const QString &email)
{
    // Both values are typed by the user, hence the quoting. The e-mail is set only when setting
    // the name succeeded, and the exit code then covers both.
    return QStringLiteral("git config --global user.name ") + shellQuoted(name) +
           QStringLiteral(" && git config --global user.email ") + shellQuoted(email);
}

QString SiteCreator::syncCommand()
{
    // With --no-install npx fails when the site has no astro of its own, instead of fetching one
    // that may not match the template.
    return QStringLiteral("npx --no-install astro sync");
}

QString SiteCreator::commitCommand(const QString &message)
{
    // The commit is tried only after staging succeeded. git also exits non-zero when there is
    // nothing to commit, which callers see as a failed commit.
    return QStringLiteral("git add -A && git commit -q -m ") + shellQuoted(message);
}

QString SiteCreator::commitMessage(bool keepSamples, const QStringList &components)
{
    QString message = keepSamples ? QStringLiteral("Ravelsund einrichten")
                                  : QStringLiteral("Ravelsund einrichten, Beispielbeiträge entfernt");
    // Without samples and with "cards/Card.astro" the result is "Ravelsund einrichten,
    // Beispielbeiträge entfernt, Komponenten: Card". completeBaseName drops just the last suffix,
    // so "Card.min.astro" is listed as "Card.min".
    if (!components.isEmpty()) {
        QStringList names;
        for (const QString &path : components)
            names << QFileInfo(path).completeBaseName();
        message += QStringLiteral(", Komponenten: ") + names.join(QStringLiteral(", "));
    }
    return message;
}

std::optional<QString> SiteCreator::nodeProblem(const QString &nodeVersion)
{
    // A version that cannot be read is no reason to stop: create-astro then gets its chance and
    // reports for itself.
    const std::optional<SemVer> version = SemVer::fromText(nodeVersion);
    if (!version)
        return std::nullopt;
    const QString range = QString::fromUtf16(createAstroNode);
    // A range that cannot be evaluated counts as met. With ">=22.12.0", version 22.11.0 gives the
    // message and 22.12.0 does not.
    if (SemVerRange::satisfies(*version, range).value_or(true))
        return std::nullopt;
    return tr("Node %1 ist zu alt: create-astro %2 braucht Node 22.12 oder neuer. Bitte zuerst Node aktualisieren.")
        .arg(nodeVersion.trimmed(), QString::fromUtf16(createAstroVersion));
}

void SiteCreator::setState(State state)
{
    // The comparison covers all fields, so a second failure with another message is still
    // announced, while an identical state emits nothing.
    if (m_state == state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void SiteCreator::append(const QString &line)
{
    // Goes to the log alone, not to m_output, so a note never becomes the error line that fail
    // picks. The log is not cut here; run does that with the next output line.
    m_log << line;
    emit logChanged();
}

QCoro::Task<int> SiteCreator::run(QString command, QString folder)
{
    // The output callback may be called after this object is gone, so it holds a guarded pointer.
    // After the wait below only the local status is used, for the same reason.
    QPointer<SiteCreator> self(this);
    // Each command starts with empty output, otherwise an error line could come from the command
    // before it.
    m_output.clear();
    const QString echo = QStringLiteral("$ ") + command;
    auto running = Shell::run(std::move(command), std::move(folder), [self, echo](const QString &line) {
        if (!self)
            return;
        // The line repeating the command belongs in the log but says nothing about why the command
        // failed, so m_output leaves it out.
        if (line != echo) {
            self->m_output << line;
            // One line is added per call, so dropping one is enough to stay at the limit.
            if (self->m_output.size() > logLimit)
                self->m_output.removeFirst();
        }
        self->m_log << line;
        // append may have pushed the log over the limit by several lines, so the whole excess
        // goes: at 403 lines the oldest 3 are removed.
        if (self->m_log.size() > logLimit)
            self->m_log.remove(0, self->m_log.size() - logLimit);
        emit self->logChanged();
    }, m_stop);
    const int status = co_await std::move(running);
    co_return status;
}

QCoro::Task<bool> SiteCreator::checkNode(QString folder)
{
    // Asked outside run, so the version does not show up in the log and m_output stays as it is.
    auto asking = Shell::output(QStringLiteral("node --version"), std::move(folder), m_stop);
    const auto [status, output] = co_await std::move(asking);
    // 127 is the shell's exit code for a command it cannot find. The state is set directly instead
    // of through fail, because m_made is still empty and create removes the parent folders itself.
    if (status == 127) {
        setState(State::failed(
            tr("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`."), Step::scaffold));
        co_return false;
    }
    // Any other exit code is let through with the version unknown; scaffolding then shows whether
    // Node works.
    if (status == 0) {
        if (const std::optional<QString> problem = nodeProblem(output.trimmed())) {
            setState(State::failed(*problem, Step::scaffold));
            co_return false;
        }
    }
    co_return true;
}

void SiteCreator::discardMade()
{
    // Empty before scaffolding and after the site is complete, so neither an existing folder nor a
    // finished site can be removed.
    if (m_made.isEmpty())
        return;
    // exists() follows links and is false for a dangling one; isSymLink() still finds it.
    const auto there = [this] { return QFileInfo(m_made).exists() || QFileInfo(m_made).isSymLink(); };
    if (there()) {
        // Links inside are removed, never followed.
        std::error_code error;
        // The error_code overload does not throw. Its value is not read: looking at the folder
        // again decides which line is logged.
        std::filesystem::remove_all(QFile::encodeName(m_made).toStdString(), error);
        append(there() ? tr("Den angefangenen Ordner %1 ließ sich nicht ganz entfernen.")
                             .arg(QDir::toNativeSeparators(m_made))
                       : tr("Den angefangenen Ordner %1 wieder entfernt.").arg(QDir::toNativeSeparators(m_made)));
    }
    // Parent folders the run created go too, as long as they are empty.
    if (!there())
        for (const QString &folder : std::as_const(m_madeParents))
            if (!QDir().rmdir(folder))
                break;
    // Forgotten even when something was left over, so a later call does not try again.
    m_made.clear();
    m_madeParents.clear();
}

void SiteCreator::fail(QString message, std::optional<Step> at)
{
    // The detail is picked only when a step failed. Callers whose error comes from no command put
    // its text into m_output first.
    const QString detail = at ? ToolErrorLine::pick(m_output) : QString();
    discardMade();
    // Set last, so that whoever reacts to the failed state finds the folder already removed and
    // can start again.
    setState(State::failed(std::move(message), at, detail));
}

QCoro::Task<> SiteCreator::create(QString name, QString parent, bool keepSamples, QStringList components,
                                  std::optional<QString> library)
{
    // create is a coroutine, so its parameters are copies that stay valid across every wait. The
    // signal is sent only when the list differs from that of the last run.
    if (m_components != components) {
        m_components = components;
        emit componentsChanged();
    }
    // Reset before the first check, so a run refused early does not still offer the commit of an
    // earlier one. m_made must stay empty until the site folder is known to be new, or a failure
    // would delete a folder this run did not make.
    m_pendingCommit.reset();
    m_output.clear();
    m_made.clear();
    m_madeParents.clear();
    const QString slug = EntryTemplate::slug(name);
    const QString site = QDir(parent).filePath(slug);
    if (!m_log.isEmpty()) {
        m_log.clear();
        emit logChanged();
    }
    // Without a slug the site path would be the parent folder itself. No step is passed here or
    // below, because none has begun.
    if (slug.isEmpty()) {
        setState(State::failed(tr("Bitte einen Namen eingeben.")));
        co_return;
    }
    // Also a dangling link counts: something is there.
    if (QFileInfo(site).exists() || QFileInfo(site).isSymLink()) {
        setState(State::failed(tr("Den Ordner %1 gibt es schon.").arg(QDir::toNativeSeparators(site))));
        co_return;
    }

    setState(State::running(Step::scaffold));
    // The parent folder may not exist yet ("Sites" in the home folder the
    // first time): create-astro runs inside it.
    QStringList missingParents;
    // Walks up from the parent to the first folder that exists, innermost first. If only /home/u
    // exists and the parent is /home/u/Sites/web, the list is /home/u/Sites/web, /home/u/Sites.
    // The comparison with its own path ends the walk at the root. This has to happen before
    // mkpath, after which nothing is missing.
    for (QString folder = QDir::cleanPath(QDir(parent).absolutePath());
         !QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink() && QFileInfo(folder).path() != folder;
         folder = QFileInfo(folder).path())
        missingParents << folder;
    if (!QDir().mkpath(parent)) {
        setState(State::failed(tr("Den Ordner %1 ließ sich nicht anlegen.").arg(QDir::toNativeSeparators(parent)),
                               Step::scaffold));
        co_return;
    }
    // Runs inside the parent folder, which therefore has to exist by now.
    auto checking = checkNode(parent);
    if (!co_await std::move(checking)) {
        // checkNode has already set the failed state. m_madeParents is not filled yet, so the new
        // parent folders are removed here; the first that is not empty ends the loop, since the
        // outer ones contain it.
        for (const QString &folder : std::as_const(missingParents))
            if (!QDir().rmdir(folder))
                break;
        co_return;
    }
    // From here on, what the run makes goes again when it fails, so that
    // "Anlegen" can start afresh.
    m_made = site;
    // Handed over together with m_made: discardMade does nothing while m_made is empty, whatever
    // the parent list holds.
    m_madeParents = missingParents;
    auto scaffolding = run(scaffoldCommand(slug), parent);
    const int scaffoldStatus = co_await std::move(scaffolding);
    if (scaffoldStatus != 0) {
        fail(scaffoldStatus == 127
                 ? tr("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.")
                 : tr("create-astro ist fehlgeschlagen (Exit %1). Bitte die Internetverbindung prüfen und "
                      "„Anlegen“ noch einmal wählen.")
                       .arg(scaffoldStatus),
             Step::scaffold);
        co_return;
    }
    // create-astro goes on when its installation fails and keeps npm's
    // output to itself; npm run once more shows why, or installs after all.
    if (!QFileInfo::exists(QDir(site).filePath(QStringLiteral("node_modules/astro/package.json")))) {
        // Without package.json there is nothing npm could install, so the template itself did not
        // arrive and a second npm run would be pointless.
        if (!QFileInfo::exists(QDir(site).filePath(QStringLiteral("package.json")))) {
            fail(tr("create-astro hat die Vorlage nicht angelegt. Bitte die Internetverbindung prüfen und „Anlegen“ "
                    "noch einmal wählen."),
                 Step::scaffold);
            co_return;
        }
        append(tr("Die Abhängigkeiten fehlen noch; npm install noch einmal:"));
        auto installing = run(installCommand(), site);
        const int installStatus = co_await std::move(installing);
        // Exit 0 alone is not trusted: astro has to be there afterwards, because the sync step
        // runs the site's own copy.
        if (installStatus != 0 ||
            !QFileInfo::exists(QDir(site).filePath(QStringLiteral("node_modules/astro/package.json")))) {
            fail(tr("Die Abhängigkeiten ließen sich nicht installieren (npm install, Exit %1). Bitte die "
                    "Internetverbindung prüfen und „Anlegen“ noch einmal wählen.")
                     .arg(installStatus),
                 Step::scaffold);
            co_return;
        }
    }
    // These file changes come before the commit step, so that its "git add -A" takes them in.
    if (!keepSamples)
        removeSamples(site);
    keepSchemasInGit(site);

    // Comes before astro sync, which then sees the copied files and any integration that was
    // added.
    if (!components.isEmpty() && library) {
        setState(State::running(Step::components));
        auto adding = addComponents(components, *library, site);
        // addComponents has already reported through fail when it gives false.
        if (!co_await std::move(adding))
            co_return;
    }

    setState(State::running(Step::sync));
    auto syncing = run(syncCommand(), site);
    const int syncStatus = co_await std::move(syncing);
    if (syncStatus != 0) {
        fail(tr("astro sync ist fehlgeschlagen (Exit %1). Bitte „Anlegen“ noch einmal wählen; scheitert es "
                "wieder, die Fehlerzeile weitergeben.")
                 .arg(syncStatus),
             Step::sync);
        co_return;
    }

    setState(State::running(Step::configure));
    std::vector<CollectionSchema> schemas;
    try {
        schemas = CollectionSchema::loadAll(site);
    } catch (const Error &) {
        schemas.clear();
    }
    // Schemas that cannot be loaded and schemas that are missing end the same way, since the URL
    // patterns are guessed from their names.
    if (schemas.empty()) {
        fail(tr("Nach astro sync fehlen die Schemas unter .astro/collections. Bitte „Anlegen“ noch einmal "
                "wählen; scheitert es wieder, das Protokoll weitergeben."),
             Step::configure);
        co_return;
    }
    QStringList names;
    for (const CollectionSchema &schema : schemas)
        names << schema.name;
    const std::map<QString, QString> urls = ProjectConfig::guessedURLs(site, names);
    try {
        SiteFiles::writeInside(site, ProjectConfig::fileName(), ProjectConfig::json(urls).toUtf8());
    } catch (const Error &error) {
        // m_output still holds what astro sync printed; it is replaced so that the detail comes
        // from this error.
        m_output = QStringList{error.message()};
        fail(tr(".ravelsund.json ließ sich nicht schreiben: ") + error.message(), Step::configure);
        co_return;
    }
    // Finding no pattern is not a failure; the configuration file is written in either case.
    if (urls.empty()) {
        append(tr("URL-Muster: keine erkannt"));
    } else {
        // The map is ordered by name already.
        QStringList pairs;
        for (const auto &[collection, pattern] : urls)
            pairs << collection + QStringLiteral(" → ") + pattern;
        append(tr("URL-Muster: ") + pairs.join(QStringLiteral(", ")));
    }

    // The site stands: nothing is removed any more.
    m_made.clear();
    // Cleared before the commit, so a fail reached from here on would leave the site in place.
    m_madeParents.clear();
    setState(State::running(Step::commit));
    const QString message = commitMessage(keepSamples, components);
    auto committing = run(commitCommand(message), site);
    if (co_await std::move(committing) != 0) {
        append(tr("Hinweis: Commit nicht möglich (Git-Name/E-Mail gesetzt?). Die Dateien sind angelegt."));
        // Stored before the done state is set, so that listeners to stateChanged already see the
        // commit as pending.
        m_pendingCommit = message;
    }

    // Written only by a run that ends done; a failed one leaves the remembered folder unchanged.
    QSettings().setValue(QStringLiteral("newSite.parent"), parent);
    setState(State::done(site));
}

QCoro::Task<std::optional<QString>> SiteCreator::commitWithIdentity(QString name, QString email)
{
    // Only a done state carries the site folder, and only a failed or adopted commit leaves a
    // message. Otherwise there is nothing to do, which counts as success.
    if (m_state.kind != State::Kind::done || !m_pendingCommit)
        co_return std::nullopt;
    // A copy, because m_state may change while the commands run.
    const QString site = m_state.folder;
    auto setting = run(identityCommand(name.trimmed(), email.trimmed()), site);
    // m_output belongs to the command that just ended, so the picked line explains this failure.
    // The pending message stays, and the call can be repeated.
    if (const int status = co_await std::move(setting); status != 0)
        co_return tr("Name und E-Mail ließen sich nicht setzen (Exit %1): %2")
            .arg(status)
            .arg(ToolErrorLine::pick(m_output));
    auto committing = run(commitCommand(*m_pendingCommit), site);
    if (const int status = co_await std::move(committing); status != 0)
        co_return tr("Der Commit ist fehlgeschlagen (Exit %1): %2").arg(status).arg(ToolErrorLine::pick(m_output));
    // Cleared only after success and before the log line, so a listener to logChanged no longer
    // finds a pending commit.
    m_pendingCommit.reset();
    append(tr("Einrichtung committet."));
    co_return std::nullopt;
}

void SiteCreator::adoptPendingCommit(QString folder, QString message)
{
    // The message comes first: setState emits at once, and its listeners should see the folder and
    // the pending commit together. Log and components stay as they are.
    m_pendingCommit = std::move(message);
    setState(State::done(std::move(folder)));
}

void SiteCreator::removeSamples(const QString &site)
{
    // Only a folder inside the site is emptied, never one a link leads to.
    const QString folder = QDir(site).filePath(QStringLiteral("src/content/blog"));
    const std::optional<QString> inside = SiteFiles::resolveInside(site, QStringLiteral("src/content/blog"));
    const QDir blog(folder);
    QStringList items;
    // Hidden adds dot files and System adds broken links, which a plain listing leaves out. The
    // blog folder itself stays; when it is a link or not inside the site, the list is empty and
    // nothing is removed.
    if (inside && !QFileInfo(folder).isSymLink())
        items = blog.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &item : items) {
        // Links are removed, never followed.
        std::error_code ignored;
        // An entry that cannot be removed does not stop the others or the run.
        std::filesystem::remove_all(QFile::encodeName(blog.filePath(item)).toStdString(), ignored);
    }
    append(tr("Beispielbeiträge entfernt"));
}

void SiteCreator::keepSchemasInGit(const QString &site)
{
    // A site without a readable .gitignore is left without one.
    const std::optional<QString> text = SiteFiles::readInside(site, QStringLiteral(".gitignore"));
    if (!text)
        return;
    // No result means there is nothing to change, and the file is not rewritten.
    const std::optional<QString> changed = SchemaGitignore::keepSchemas(*text);
    if (!changed)
        return;
    // A failed write only costs the log line: the run goes on, as the site works without this
    // change.
    try {
        SiteFiles::writeInside(site, QStringLiteral(".gitignore"), changed->toUtf8());
    } catch (const Error &) {
        return;
    }
    append(tr(".gitignore: Schemas unter .astro/collections kommen mit ins Repository"));
}

QCoro::Task<bool> SiteCreator::addComponents(QStringList components, QString library, QString site)
{
    // Library and site use the same paths: a library file goes to the same
    // path under "src".
    const QString target = QDir(site).filePath(QStringLiteral("src"));
    const ComponentDependencies dependencies = ComponentDependencies::combined(components, library);
    // The plan is made before copying, with the packages the site lists at this moment.
    const ComponentCopyPlan plan =
        ComponentCopyPlan::make(dependencies, library, target, m_sitePackages(site), std::nullopt);
    QStringList copied;
    try {
        // Nothing is overwritten: files the template has stay as they are.
        copied = plan.apply(library, target, {});
    } catch (const Error &error) {
        // No command ran here, so the error's own text serves as the output from which fail picks
        // the detail.
        m_output = QStringList{error.message()};
        fail(tr("Komponenten ließen sich nicht kopieren: ") + error.message(), Step::components);
        co_return false;
    }
    append(copied.isEmpty() ? tr("Nichts kopiert") : tr("Kopiert: ") + copied.join(QStringLiteral(", ")));
    QStringList kept;
    // These files exist in the site with other content. They are listed because a component may
    // expect the library's version.
    for (const ComponentCopyPlan::Item &item : plan.items)
        if (item.status == ComponentCopyPlan::Status::Different)
            kept << item.path;
    if (!kept.isEmpty())
        append(tr("Hinweis: aus der Vorlage behalten (nicht überschrieben): ") + kept.join(QStringLiteral(", ")));
    if (!dependencies.collections.isEmpty())
        append(tr("Hinweis: die Komponenten setzen Collections voraus: ") +
               dependencies.collections.join(QStringLiteral(", ")));

    // Integrations go before plain packages: astro add installs their packages as well, and the
    // list of missing ones is made afterwards from a fresh look at the site.
    const QStringList integrations = dependencies.missingIntegrations(site);
    if (!integrations.isEmpty()) {
        if (const std::optional<QString> command = AstroIntegrations::command(integrations)) {
            auto adding = run(*command, site);
            const int status = co_await std::move(adding);
            // From here on failures are notes, not the end of the run: the files are copied, and
            // what is missing can be installed later.
            if (status != 0)
                append(tr("Hinweis: astro add %1 ist fehlgeschlagen (Exit %2); später über „Integration "
                          "hinzufügen …“ nachholen.")
                           .arg(integrations.join(u' '))
                           .arg(status));
        }
    }

    // Packages astro add installed count as there.
    QStringList missing = dependencies.missingPackages(m_sitePackages(site), integrations);
    // Imports that only looked like packages never reach npm.
    QStringList refused = dependencies.notPackages;
    QStringList names;
    for (const QString &package : missing) {
        // mid(1) steps over the @ of a scope, so "@astrojs/rss" is not refused for it. In
        // "sharp@1" the @ comes later, which marks a version, and bare names are wanted here.
        if (AstroIntegrations::isPackageName(package) && !package.mid(1).contains(u'@'))
            names << package;
        else
            refused << package;
    }
    for (const QString &name : refused)
        append(tr("Nicht installiert (kein npm-Paketname): %1").arg(name));
    if (names.isEmpty())
        co_return true;
    // The result is expected in the order of names, one argument for each; the lines below handle
    // answers that are not.
    QStringList specs = m_installSpecs(names, library);
    // An argument that is not a package (with a version) falls back to its
    // bare name.
    for (qsizetype i = 0; i < specs.size(); ++i)
        if (i < names.size() && !AstroIntegrations::isPackageName(specs[i]))
            specs[i] = names[i];
    // With 2 names and 3 arguments it is unclear which belongs to which, so all bare names are
    // used instead.
    if (specs.size() != names.size())
        specs = names;
    const std::optional<QString> command = ComponentDependencies::installCommand(specs);
    if (!command)
        co_return true;
    auto installing = run(*command, site);
    const int status = co_await std::move(installing);
    if (status != 0)
        append(tr("Hinweis: npm install ist fehlgeschlagen (Exit %1); später in der Website nachholen.").arg(status));
    // True even when npm failed: false is kept for the case where fail has ended the run.
    co_return true;
}

} // namespace Ravelsund
