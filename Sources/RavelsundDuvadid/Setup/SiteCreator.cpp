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

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

#include <filesystem>

namespace Ravelsund {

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
    return {};
}

QString SiteCreator::scaffoldCommand(const QString &slug)
{
    // The release is pinned: a new major of create-astro may ask for a Node
    // the machine does not have, or lay the template out differently.
    return QStringLiteral("npx -y create-astro@") + QString::fromUtf16(createAstroVersion) + u' ' + shellQuoted(slug) +
           QStringLiteral(" --template blog --install --git --skip-houston --yes");
}

QString SiteCreator::syncCommand()
{
    return QStringLiteral("npx --no-install astro sync");
}

QString SiteCreator::commitCommand(const QString &message)
{
    return QStringLiteral("git add -A && git commit -q -m ") + shellQuoted(message);
}

QString SiteCreator::commitMessage(bool keepSamples, const QStringList &components)
{
    QString message = keepSamples ? QStringLiteral("Ravelsund einrichten")
                                  : QStringLiteral("Ravelsund einrichten, Beispielbeiträge entfernt");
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
    const std::optional<SemVer> version = SemVer::fromText(nodeVersion);
    if (!version)
        return std::nullopt;
    const QString range = QString::fromUtf16(createAstroNode);
    if (SemVerRange::satisfies(*version, range).value_or(true))
        return std::nullopt;
    return tr("Node %1 passt nicht: create-astro %2 braucht Node 18.17.1 oder neuer (genau: %3). "
              "Bitte Node aktualisieren.")
        .arg(nodeVersion.trimmed(), QString::fromUtf16(createAstroVersion), range);
}

void SiteCreator::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void SiteCreator::append(const QString &line)
{
    m_log << line;
    emit logChanged();
}

QCoro::Task<int> SiteCreator::run(QString command, QString folder)
{
    QPointer<SiteCreator> self(this);
    auto running = Shell::run(std::move(command), std::move(folder), [self](const QString &line) {
        if (!self)
            return;
        self->m_log << line;
        if (self->m_log.size() > logLimit)
            self->m_log.remove(0, self->m_log.size() - logLimit);
        emit self->logChanged();
    }, m_stop);
    const int status = co_await std::move(running);
    co_return status;
}

QCoro::Task<bool> SiteCreator::checkNode(QString folder)
{
    auto asking = Shell::output(QStringLiteral("node --version"), std::move(folder), m_stop);
    const auto [status, output] = co_await std::move(asking);
    if (status == 127) {
        setState(
            State::failed(tr("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.")));
        co_return false;
    }
    if (status == 0) {
        if (const std::optional<QString> problem = nodeProblem(output.trimmed())) {
            setState(State::failed(*problem));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<> SiteCreator::create(QString name, QString parent, bool keepSamples, QStringList components,
                                  std::optional<QString> library)
{
    if (m_components != components) {
        m_components = components;
        emit componentsChanged();
    }
    const QString slug = EntryTemplate::slug(name);
    const QString site = QDir(parent).filePath(slug);
    if (!m_log.isEmpty()) {
        m_log.clear();
        emit logChanged();
    }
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
    if (!QDir().mkpath(parent)) {
        setState(State::failed(tr("Den Ordner %1 ließ sich nicht anlegen.").arg(QDir::toNativeSeparators(parent))));
        co_return;
    }
    auto checking = checkNode(parent);
    if (!co_await std::move(checking))
        co_return;
    auto scaffolding = run(scaffoldCommand(slug), parent);
    const int scaffoldStatus = co_await std::move(scaffolding);
    if (scaffoldStatus != 0) {
        setState(State::failed(
            scaffoldStatus == 127
                ? tr("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.")
                : tr("create-astro ist fehlgeschlagen (Exit %1).").arg(scaffoldStatus)));
        co_return;
    }
    if (!keepSamples)
        removeSamples(site);
    keepSchemasInGit(site);

    if (!components.isEmpty() && library) {
        setState(State::running(Step::components));
        auto adding = addComponents(components, *library, site);
        if (!co_await std::move(adding))
            co_return;
    }

    setState(State::running(Step::sync));
    auto syncing = run(syncCommand(), site);
    const int syncStatus = co_await std::move(syncing);
    if (syncStatus != 0) {
        setState(State::failed(tr("astro sync ist fehlgeschlagen (Exit %1).").arg(syncStatus)));
        co_return;
    }

    setState(State::running(Step::configure));
    std::vector<CollectionSchema> schemas;
    try {
        schemas = CollectionSchema::loadAll(site);
    } catch (const Error &) {
        schemas.clear();
    }
    if (schemas.empty()) {
        setState(State::failed(tr("Nach astro sync fehlen die Schemas unter .astro/collections.")));
        co_return;
    }
    QStringList names;
    for (const CollectionSchema &schema : schemas)
        names << schema.name;
    const std::map<QString, QString> urls = ProjectConfig::guessedURLs(site, names);
    try {
        SiteFiles::writeInside(site, ProjectConfig::fileName(), ProjectConfig::json(urls).toUtf8());
    } catch (const Error &error) {
        setState(State::failed(tr(".ravelsund.json ließ sich nicht schreiben: ") + error.message()));
        co_return;
    }
    if (urls.empty()) {
        append(tr("URL-Muster: keine erkannt"));
    } else {
        // The map is ordered by name already.
        QStringList pairs;
        for (const auto &[collection, pattern] : urls)
            pairs << collection + QStringLiteral(" → ") + pattern;
        append(tr("URL-Muster: ") + pairs.join(QStringLiteral(", ")));
    }

    setState(State::running(Step::commit));
    auto committing = run(commitCommand(commitMessage(keepSamples, components)), site);
    if (co_await std::move(committing) != 0)
        append(tr("Hinweis: Commit nicht möglich (Git-Name/E-Mail gesetzt?). Die Dateien sind angelegt."));

    QSettings().setValue(QStringLiteral("newSite.parent"), parent);
    setState(State::done(site));
}

void SiteCreator::removeSamples(const QString &site)
{
    // Only a folder inside the site is emptied, never one a link leads to.
    const QString folder = QDir(site).filePath(QStringLiteral("src/content/blog"));
    const std::optional<QString> inside = SiteFiles::resolveInside(site, QStringLiteral("src/content/blog"));
    const QDir blog(folder);
    QStringList items;
    if (inside && !QFileInfo(folder).isSymLink())
        items = blog.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &item : items) {
        // Links are removed, never followed.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(blog.filePath(item)).toStdString(), ignored);
    }
    append(tr("Beispielbeiträge entfernt"));
}

void SiteCreator::keepSchemasInGit(const QString &site)
{
    const std::optional<QString> text = SiteFiles::readInside(site, QStringLiteral(".gitignore"));
    if (!text)
        return;
    const std::optional<QString> changed = SchemaGitignore::keepSchemas(*text);
    if (!changed)
        return;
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
    const ComponentCopyPlan plan =
        ComponentCopyPlan::make(dependencies, library, target, m_sitePackages(site), std::nullopt);
    QStringList copied;
    try {
        // Nothing is overwritten: files the template has stay as they are.
        copied = plan.apply(library, target, {});
    } catch (const Error &error) {
        setState(State::failed(tr("Komponenten ließen sich nicht kopieren: ") + error.message()));
        co_return false;
    }
    append(copied.isEmpty() ? tr("Nichts kopiert") : tr("Kopiert: ") + copied.join(QStringLiteral(", ")));
    QStringList kept;
    for (const ComponentCopyPlan::Item &item : plan.items)
        if (item.status == ComponentCopyPlan::Status::Different)
            kept << item.path;
    if (!kept.isEmpty())
        append(tr("Hinweis: aus der Vorlage behalten (nicht überschrieben): ") + kept.join(QStringLiteral(", ")));
    if (!dependencies.collections.isEmpty())
        append(tr("Hinweis: die Komponenten setzen Collections voraus: ") +
               dependencies.collections.join(QStringLiteral(", ")));

    const QStringList integrations = dependencies.missingIntegrations(site);
    if (!integrations.isEmpty()) {
        if (const std::optional<QString> command = AstroIntegrations::command(integrations)) {
            auto adding = run(*command, site);
            const int status = co_await std::move(adding);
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
        if (AstroIntegrations::isPackageName(package) && !package.mid(1).contains(u'@'))
            names << package;
        else
            refused << package;
    }
    for (const QString &name : refused)
        append(tr("Nicht installiert (kein npm-Paketname): %1").arg(name));
    if (names.isEmpty())
        co_return true;
    QStringList specs = m_installSpecs(names, library);
    // An argument that is not a package (with a version) falls back to its
    // bare name.
    for (qsizetype i = 0; i < specs.size(); ++i)
        if (i < names.size() && !AstroIntegrations::isPackageName(specs[i]))
            specs[i] = names[i];
    if (specs.size() != names.size())
        specs = names;
    const std::optional<QString> command = ComponentDependencies::installCommand(specs);
    if (!command)
        co_return true;
    auto installing = run(*command, site);
    const int status = co_await std::move(installing);
    if (status != 0)
        append(tr("Hinweis: npm install ist fehlgeschlagen (Exit %1); später in der Website nachholen.").arg(status));
    co_return true;
}

} // namespace Ravelsund
