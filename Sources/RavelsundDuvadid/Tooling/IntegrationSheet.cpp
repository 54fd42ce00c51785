/*
 * Takes npm package names, shows what the site already has of them, and runs the add command with
 * a roll-back on failure. Each edit of the field calls refreshPresence and then refresh, in that
 * order, because the rows, toRun and the button read m_presence. run keeps the touched files,
 * stops the preview and runs the command, then either restores the files or syncs and reloads. It
 * suspends several times, and at each resumption the sheet may be gone or another site open, so it
 * reaches the sheet through a QPointer and compares the site's identity.
 */
#include "Tooling/IntegrationSheet.h"

#include "Collections/CollectionWidgets.h"
#include "Foundation/TextBlanks.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Document/SiteBackups.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Platform/HelpButton.h"
#include "Tooling/Shell.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace Ravelsund {

namespace {

// A name with a version or range after its first character ("mdx@3",
// "@astrojs/react@4"); a scope's leading "@" does not count.
bool hasVersion(const QString &name)
{
    // The search starts at index 1 to skip a scope's "@": "mdx@3" gives 3 and "@astrojs/react@4"
    // gives 14, but "@astrojs/react" gives -1.
    return name.indexOf(QLatin1Char('@'), 1) > 0;
}

// The text without white space at its ends, line breaks excepted.
QString trimmedKeepingBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Line breaks count as content here: a text of spaces trims to nothing, one that holds a break
    // does not, and refresh then lets AstroIntegrations::names judge it.
    const auto blank = [](QChar c) { return c.isSpace() && !TextBlanks::isLineBreak(c); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

IntegrationSheet::IntegrationSheet(SiteModel &model, QStringList initialNames, QWidget *parent)
    : ToolSheet(model, sheetWidth, emptyHeight, outputHeight, parent)
{
    setObjectName(QStringLiteral("integrationSheet"));
    setWindowTitle(tr("Integration hinzufügen"));

    QBoxLayout *card = mainSection(tr("Integration hinzufügen"));
    QWidget *cardWidget = card->parentWidget();
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    auto *label = new QLabel(tr("Integrationen"), cardWidget);
    m_names = new QLineEdit(cardWidget);
    m_names->setObjectName(QStringLiteral("names"));
    m_names->setPlaceholderText(tr("z. B. mdx sitemap"));
    label->setBuddy(m_names);
    m_suggestions = new QPushButton(tr("Vorschläge"), cardWidget);
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    // In a dialog a focused auto-default button takes over as the default one; this keeps Return
    // with the add button.
    m_suggestions->setAutoDefault(false);
    m_menu = new QMenu(m_suggestions);
    m_menu->setObjectName(QStringLiteral("suggestionsMenu"));
    m_suggestions->setMenu(m_menu);
    fieldRow->addWidget(label);
    fieldRow->addWidget(m_names, 1);
    fieldRow->addWidget(m_suggestions);
    card->addLayout(fieldRow);
    m_invalid = noteRow(card, QStringLiteral("invalid"), QStringLiteral("exclamationmark.triangle"),
                        SemanticColor::orange);
    m_presenceRows = new QWidget(cardWidget);
    m_presenceRows->setObjectName(QStringLiteral("presence"));
    m_presenceLayout = new QVBoxLayout(m_presenceRows);
    m_presenceLayout->setContentsMargins(0, 0, 0, 0);
    m_presenceLayout->setSpacing(4);
    m_presenceRows->hide();
    card->addWidget(m_presenceRows);
    addBusyRow(card);
    addModulesRow(card);

    buttonRow()->insertWidget(0, new HelpButton(QStringLiteral("installation/astro/"), this));
    m_add = new QPushButton(tr("Hinzufügen"), this);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setDefault(true);
    buttonRow()->addWidget(m_add);
    // Return in the field reaches the sheet's default button, which starts
    // a run only while one may start.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (canRun())
            m_model.launch(this, run());
    });
    connect(m_names, &QLineEdit::textChanged, this, [this] {
        refreshPresence();
        refresh();
    });

    if (!initialNames.isEmpty())
        m_names->setText(initialNames.join(QLatin1Char(' ')));
    // Needed when there are no initial names: no textChanged has fired then, yet the suggestions
    // menu, the footer and the button still have to be set up.
    refreshPresence();
    refresh();
}

QString IntegrationSheet::input() const
{
    return m_names->text();
}

void IntegrationSheet::setInput(const QString &text)
{
    m_names->setText(text);
}

// Text that AstroIntegrations::names rejects counts as no names, so nothing can run. With "mdx"
// and "sitemap@3" both configured, only "sitemap@3" is left, because a version is a reason to run
// the command again. The result depends on m_presence being up to date with the field.
QStringList IntegrationSheet::toRun() const
{
    QStringList result;
    for (const QString &name : AstroIntegrations::names(input()).value_or(QStringList())) {
        const auto found = m_presence.find(name);
        const bool configured =
            found != m_presence.end() && found->second.kind == AstroIntegrations::Presence::Kind::Configured;
        if (configured && !hasVersion(name))
            continue;
        result << name;
    }
    return result;
}

// Asked for the button's state, again on the click and once more in run, as the answer may change
// in between. A finished sheet cannot start again; after a failed add it can, because run then
// leaves it unfinished.
bool IntegrationSheet::canRun() const
{
    if (running() || finished())
        return false;
    if (toRun().isEmpty())
        return false;
    if (!hasNodeModules())
        return false;
    return !m_model.commandRunningForSite();
}

QString IntegrationSheet::footer() const
{
    const QString first = tr("Führt „npx astro add“ in der Website aus: installiert die Pakete und trägt sie in die "
                             "Astro-Konfiguration ein. Die Pakete kommen aus der npm-Registry, ihre "
                             "Installationsskripte laufen mit deinen Rechten – nur Integrationen hinzufügen, denen du "
                             "vertraust.");
    const QString second = m_model.mode() == SiteMode::Git
                               ? tr("Die Änderungen an package.json und astro.config kommen beim nächsten "
                                    "Veröffentlichen mit.")
                               : tr("package.json und astro.config werden vorher gesichert (Website → Sicherungen im "
                                    "Dateimanager zeigen).");
    return first + QLatin1Char(' ') + second;
}

void IntegrationSheet::refreshPresence()
{
    const std::optional<QString> &root = m_model.root();
    if (!root)
        return;
    m_presence = AstroIntegrations::presence(AstroIntegrations::names(input()).value_or(QStringList()), *root);
    // An empty map means the suggestions have not been looked up yet. Later keystrokes skip this,
    // so the menu keeps the state found at the first lookup.
    if (m_suggestionPresence.empty()) {
        QStringList all;
        for (const AstroIntegrations::Suggestion &suggestion : AstroIntegrations::suggestions())
            all << suggestion.name;
        m_suggestionPresence = AstroIntegrations::presence(all, *root);
        fillMenu();
    }
}

void IntegrationSheet::append(const QString &name)
{
    // Whole pieces are compared, so "react" is still added next to "@astrojs/react". Joining the
    // pieces again also reduces runs of spaces to one, and setInput triggers the refreshes through
    // textChanged.
    QStringList pieces = input().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.contains(name))
        return;
    pieces << name;
    setInput(pieces.join(QLatin1Char(' ')));
}

void IntegrationSheet::fillMenu()
{
    m_menu->clear();
    for (const AstroIntegrations::Suggestion &suggestion : AstroIntegrations::suggestions()) {
        const auto found = m_suggestionPresence.find(suggestion.name);
        const bool configured = found != m_suggestionPresence.end() &&
                                found->second.kind == AstroIntegrations::Presence::Kind::Configured;
        QAction *item = m_menu->addAction(configured ? suggestion.name + tr(" – schon eingerichtet")
                                                     : suggestion.name + QStringLiteral(" – ") + suggestion.summary);
        item->setData(suggestion.name);
        item->setEnabled(!configured);
        // The name is captured by value because the action outlives this loop.
        if (!configured)
            connect(item, &QAction::triggered, this, [this, name = suggestion.name] { append(name); });
    }
}

void IntegrationSheet::showPresence()
{
    // A handful of rows at most, made anew: the field's names change with
    // every keystroke.
    while (QLayoutItem *item = m_presenceLayout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the row has to go separately or it
        // would stay visible in m_presenceRows.
        delete item->widget();
        delete item;
    }
    using Kind = AstroIntegrations::Presence::Kind;
    int shown = 0;
    for (const QString &name : AstroIntegrations::names(input()).value_or(QStringList())) {
        const auto found = m_presence.find(name);
        // A name the site lacks gets no row: the command simply adds it.
        if (found == m_presence.end() || found->second.kind == Kind::Missing)
            continue;
        const QString &package = found->second.package;
        QString text;
        QString symbol = QStringLiteral("checkmark.circle");
        // Mirrors the rule in toRun: a configured name with a version is run, one without is
        // skipped. Change both together, or the row announces something other than what happens.
        if (found->second.kind == Kind::Configured && hasVersion(name)) {
            text = tr("%1: %2 ist schon eingerichtet – wird auf die angegebene Version gebracht.").arg(name, package);
        } else if (found->second.kind == Kind::Configured) {
            text = tr("%1 ist schon eingerichtet (%2) – wird übersprungen.").arg(name, package);
        } else {
            symbol = QStringLiteral("info.circle");
            text = tr("%1: %2 ist installiert, steht aber nicht in astro.config – wird eingetragen.").arg(name, package);
        }
        QWidget *row = CollectionWidgets::symbolLabel(symbol, text, SemanticColor::secondaryText, m_presenceRows, 11);
        row->setObjectName(QStringLiteral("presenceRow"));
        m_presenceLayout->addWidget(row);
        ++shown;
    }
    m_presenceRows->setVisible(shown > 0);
}

QString IntegrationSheet::runQuestion() const
{
    return tr("Die Integrationen werden noch hinzugefügt. Abbrechen und beenden?");
}

void IntegrationSheet::refresh()
{
    ToolSheet::refresh();
    const QString text = input();
    // names gives no value for text it cannot accept. Blank text is left out, so an untouched
    // field shows no complaint.
    const bool invalid = !trimmedKeepingBreaks(text).isEmpty() && !AstroIntegrations::names(text);
    CollectionWidgets::setNote(m_invalid, invalid ? std::optional(tr("Nur npm-Paketnamen, getrennt durch Leerzeichen "
                                                                     "(z. B. mdx, @astrojs/react)."))
                                                  : std::nullopt);
    showPresence();
    footerLabel()->setText(footer());
    // The input stays locked after a successful add too, while the add button disappears.
    m_names->setEnabled(!running() && !finished());
    m_suggestions->setEnabled(!running() && !finished());
    m_add->setVisible(!finished());
    m_add->setEnabled(canRun());
}

QCoro::Task<> IntegrationSheet::run()
{
    // Taken once at the start: the command and the closing status line use this same list,
    // whatever happens to the field later.
    const QStringList names = toRun();
    if (names.isEmpty())
        co_return;
    // The model outlives the sheet while the command runs: the files are
    // written back and the marker cleared even when the window goes.
    const std::shared_ptr<SiteModel> model = m_model.shared_from_this();
    // Becomes null when the sheet is destroyed. After the first co_await, members of the sheet may
    // be used only behind a check of this pointer; the rest goes through the local model.
    QPointer<IntegrationSheet> self(this);
    const std::optional<QString> root = model->root();
    if (!root || !canRun())
        co_return;
    // The command changes the site it began for; once another site opened,
    // the roll-back still goes to that site's files, and nothing else of the
    // run (reload, status, preview, check) goes to the site open now.
    const quint64 site = model->siteIdentity();
    const std::optional<QString> command = AstroIntegrations::command(names);
    if (!command)
        co_return;

    // The run is marked on the sheet and in the model before the first suspension, so that a
    // second click during the backup finds canRun false.
    beginRun();
    const QString commandName = tr("Integration hinzufügen");
    model->setSiteCommand(commandName);
    refresh();

    // Backups in a plain folder; in any mode the bytes stay in memory for
    // the roll-back.
    const QStringList touched = AstroIntegrations::touchedFiles(*root);
    for (const QString &path : touched)
        model->backups()->backupBeforeOverwrite(path);
    QCoro::Task<std::map<QString, QByteArray>> keeping = model->backups()->keepSiteFiles(touched);
    // The bytes must be in memory before the command starts, since restoreSiteFiles writes back
    // exactly this map.
    const std::map<QString, QByteArray> kept = co_await std::move(keeping);

    DuvadidServer *server = model->preview()->duvadid();
    // Read before stop, which would change the answer. A preview that had failed is started again
    // as well, not only an active one.
    const bool restart = server->isActive() || server->state().kind == DuvadidServer::State::Kind::failed;
    server->stop();

    // Holds the QPointer and not the sheet, so output that arrives after the window has closed is
    // dropped while the command goes on.
    const auto output = [self](const QString &line) {
        if (self)
            self->appendLine(line);
    };
    // An exception from Shell::run leaves -1, which takes the same path as a non-zero exit code:
    // roll-back and an error that names the number.
    int status = -1;
    try {
        QCoro::Task<int> adding = Shell::run(*command, *root, output, model->stopToken());
        status = co_await std::move(adding);
    } catch (const std::exception &) {
        status = -1;
    }

    std::optional<QString> error;
    bool added = false;
    if (status != 0) {
        // The roll-back runs whether or not the site is still open; only the project tree below
        // depends on that. The error text tells a complete restoration from a partial one.
        QCoro::Task<bool> restoring = model->backups()->restoreSiteFiles(kept, *root, site);
        const bool complete = co_await std::move(restoring);
        error = complete ? tr("astro add ist fehlgeschlagen (Exit %1). package.json und Konfiguration sind wieder wie "
                              "vorher.")
                               .arg(status)
                         : tr("astro add ist fehlgeschlagen (Exit %1), und nicht alle Dateien ließen sich "
                              "zurückschreiben – bitte package.json und astro.config prüfen.")
                               .arg(status);
        if (model->isOpenSite(site))
            model->project()->refreshProjectTree();
    } else {
        // The packages are already in place here, so a failed sync only sets an error: nothing is
        // rolled back and the run still counts as added.
        int syncStatus = -1;
        try {
            QCoro::Task<int> syncing =
                Shell::run(QStringLiteral("npx --no-install astro sync"), *root, output, model->stopToken());
            syncStatus = co_await std::move(syncing);
        } catch (const std::exception &) {
            syncStatus = -1;
        }
        if (syncStatus != 0)
            error = tr("Integration hinzugefügt, aber astro sync ist fehlgeschlagen (Exit %1).").arg(syncStatus);
        if (!model->isOpenSite(site)) {
            // Added to the site before; the site open now stays as it is.
        } else if (model->hasChanges()) {
            // With unsaved changes the site is not reloaded; the status line asks the user to save
            // and reopen it instead.
            model->setStatus(tr("Integration hinzugefügt – nach dem Sichern Website neu öffnen, damit neue Collections "
                                "erscheinen"));
        } else {
            QCoro::Task<> reloading = model->reloadSite();
            co_await std::move(reloading);
            // Another site may have opened during the reload, so the check is repeated before the
            // status is written.
            if (model->isOpenSite(site))
                model->setStatus(tr("Hinzugefügt: ") + names.join(QStringLiteral(", ")));
        }
        added = true;
    }
    if (self) {
        // Shown before the environment check, so the result does not wait for it. The sheet still
        // counts as running until the end, which keeps canRun false.
        setError(error);
        setFinished(added);
        refresh();
    }

    // A closed window wants neither its preview back nor a check.
    if (!model->stopToken().stop_requested() && model->isOpenSite(site)) {
        // The start is handed to the preview and not awaited, so the environment check begins
        // without waiting for the server.
        if (restart)
            model->preview()->launch(server->start(*root));
        QCoro::Task<> checking = model->preview()->environment()->run(*root);
        co_await std::move(checking);
    }
    // Clears the marker only if it still carries this run's name; one set by a different command
    // in the meantime stays.
    if (model->siteCommand() == commandName)
        model->setSiteCommand(std::nullopt);
    if (self) {
        setRunning(false);
        refresh();
    }
}

} // namespace Ravelsund
