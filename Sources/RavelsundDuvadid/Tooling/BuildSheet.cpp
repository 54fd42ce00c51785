/*
 * Shows which build script a site has and what running it involves, and runs it on request.
 * refresh reads the site's files anew and derives texts, notes and the button from them, so it
 * follows every change of state. run saves open changes, finds the package manager, starts the
 * script and records the result; since each wait may change the situation, it checks again before
 * going on. The model's site command marks a running build for other windows and must be cleared
 * however the build ends.
 */
#include "Tooling/BuildSheet.h"

#include "Collections/CollectionWidgets.h"
#include "Model/SiteModel.h"
#include "Tooling/PackageManager.h"
#include "Tooling/ScriptRun.h"
#include "Tooling/Shell.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace Ravelsund {

BuildSheet::BuildSheet(SiteModel &model, QWidget *parent) : ToolSheet(model, sheetWidth, emptyHeight, outputHeight, parent)
{
    setObjectName(QStringLiteral("buildSheet"));
    setWindowTitle(tr("Website bauen"));

    QBoxLayout *card = mainSection(tr("Website bauen"));
    footerLabel()->setText(tr("Baut die Website nach dist/, wie vor dem Hochladen – mit allem, was beim Build "
                              "entsteht (z. B. dem Suchindex von Pagefind, den die Vorschau dann verwendet). Es wird "
                              "nichts hochgeladen."));
    // Label and form share one widget, so that refresh can hide the whole row when there is no
    // script.
    m_commandRow = new QWidget(card->parentWidget());
    auto *commandLayout = new QFormLayout(m_commandRow);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setHorizontalSpacing(12);
    commandLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_command = new QLabel(m_commandRow);
    m_command->setObjectName(QStringLiteral("command"));
    // The text comes from package.json; as rich text, anything in it that looks like markup would
    // be rendered instead of shown.
    m_command->setTextFormat(Qt::PlainText);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_command->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_command->setFont(mono);
    commandLayout->addRow(tr("Befehl"), m_command);
    card->addWidget(m_commandRow);
    m_noScript = noteRow(card, QStringLiteral("noScript"), QStringLiteral("xmark.octagon"), SemanticColor::red);
    m_npmrc = noteRow(card, QStringLiteral("npmrc"), QStringLiteral("exclamationmark.triangle"), SemanticColor::orange);
    addModulesRow(card);
    addBusyRow(card);
    m_success = noteRow(card, QStringLiteral("success"), QStringLiteral("checkmark.circle"), SemanticColor::green, 13);

    m_build = new QPushButton(this);
    m_build->setObjectName(QStringLiteral("build"));
    m_build->setDefault(true);
    buttonRow()->addWidget(m_build);
    // Checked again on the click: files or other windows may have changed since the button was
    // last enabled.
    connect(m_build, &QPushButton::clicked, this, [this] {
        if (canRun())
            m_model.launch(this, run());
    });
    // Comes last, because refresh uses the widgets made above.
    refresh();
}

// Gives nothing without a site, with an unreadable or malformed package.json, or when "build" is
// not a string. An empty string still counts as a script.
std::optional<QString> BuildSheet::buildScript(const std::optional<QString> &siteRoot)
{
    if (!siteRoot)
        return std::nullopt;
    QFile file(*siteRoot + QStringLiteral("/package.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &problem);
    if (problem.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue scripts = document.object().value(QStringLiteral("scripts"));
    if (!scripts.isObject())
        return std::nullopt;
    const QJsonValue build = scripts.toObject().value(QStringLiteral("build"));
    if (!build.isString())
        return std::nullopt;
    return build.toString();
}

std::optional<QString> BuildSheet::script() const
{
    return buildScript(m_model.root());
}

BuildSheet::Plan BuildSheet::plan(const std::optional<QString> &siteRoot)
{
    if (!siteRoot)
        return {};
    // A file that is missing or unreadable counts as empty, so a site without .npmrc or Yarn
    // settings needs no special case.
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    Plan result;
    const PackageManager manager = PackageManager::of(*siteRoot);
    result.command = manager.name() + u' ' + manager.runArguments(QStringLiteral("build"));
    result.settings = ScriptRun::settings(read(*siteRoot + QStringLiteral("/.npmrc")));
    // Whether "Bauen" runs the pre and post scripts too: npm does unless
    // .npmrc tells it to ignore scripts, Yarn 1 does, pnpm only when .npmrc
    // enables them, Yarn 2 and later never.
    bool prePost = true;
    switch (manager.kind) {
    case PackageManager::Kind::npm:
        prePost = ScriptRun::npmRunsPrePost(result.settings);
        break;
    case PackageManager::Kind::pnpm:
        // The key has to match exactly, the value in any case, so "TRUE" enables them as well.
        // Without the setting the answer is false.
        prePost = std::any_of(result.settings.begin(), result.settings.end(), [](const ScriptRun::Setting &setting) {
            return setting.key == QLatin1String("enable-pre-post-scripts") && setting.value.toLower() == "true";
        });
        break;
    case PackageManager::Kind::yarn:
        prePost = !manager.modernYarn;
        result.yarnSettings = ScriptRun::yarnSettings(read(*siteRoot + QStringLiteral("/.yarnrc")),
                                                      read(*siteRoot + QStringLiteral("/.yarnrc.yml")));
        break;
    }
    // Needs the final prePost, so it follows the switch.
    result.steps = ScriptRun::steps(read(*siteRoot + QStringLiteral("/package.json")), QStringLiteral("build"), prePost);
    return result;
}

QString BuildSheet::commandText(const Plan &plan)
{
    // A single step fits on one line: "npm run build" with the script "astro build" gives "npm run
    // build → astro build". Several steps are numbered below the command, such as "1. prebuild →
    // …" and "2. build → …".
    if (plan.steps.size() == 1)
        return plan.command + QStringLiteral(" → ") + plan.steps.front().command;
    QStringList lines{plan.command};
    int number = 0;
    // Name and command go in with one arg call, which replaces both places at once. With separate
    // calls a "%3" inside a name would be taken for a place to fill.
    for (const ScriptRun::Step &step : plan.steps)
        lines << QStringLiteral("%1. %2 → %3").arg(++number).arg(step.name, step.command);
    return lines.join(u'\n');
}

std::optional<QString> BuildSheet::settingsNote(const Plan &plan)
{
    const auto listed = [](const std::vector<ScriptRun::Setting> &settings) {
        QStringList texts;
        for (const ScriptRun::Setting &setting : settings)
            texts << setting.key + QStringLiteral(" = ") + setting.value;
        return texts.join(QStringLiteral("; "));
    };
    // Each source of settings adds its own line; without any the result is nothing, and refresh
    // hides the note.
    QStringList notes;
    if (!plan.settings.empty())
        notes << tr("Die .npmrc der Website ändert, wie die Skripte laufen: %1").arg(listed(plan.settings));
    if (!plan.yarnSettings.empty())
        notes << tr("Die Yarn-Einstellungen der Website lassen ein anderes Programm statt Yarn laufen: %1")
                     .arg(listed(plan.yarnSettings));
    if (notes.isEmpty())
        return std::nullopt;
    return notes.join(u'\n');
}

bool BuildSheet::canRun() const
{
    // The sheet's own state is asked first, since script() reads package.json from disk at each
    // call.
    if (running() || m_saving)
        return false;
    if (!script())
        return false;
    if (!hasNodeModules())
        return false;
    // Covers commands started elsewhere, such as in another window, so that two do not work on the
    // same site at once.
    return !m_model.commandRunningForSite();
}

int BuildSheet::roundedSeconds(qint64 milliseconds)
{
    // Rounds to the nearest second, halves upwards: 1499 ms give 1, 1500 ms give 2, and a build
    // under half a second shows 0.
    return int(std::lround(double(milliseconds) / 1000.0));
}

QString BuildSheet::runQuestion() const
{
    return tr("Die Website wird noch gebaut. Abbrechen und beenden?");
}

void BuildSheet::refresh()
{
    ToolSheet::refresh();
    using CollectionWidgets::setNote;
    const std::optional<QString> found = script();
    const Plan steps = plan(m_model.root());
    // Without a script the row is hidden, so its old text can stay.
    if (found)
        m_command->setText(commandText(steps));
    m_commandRow->setVisible(found.has_value());
    setNote(m_noScript, found ? std::nullopt : std::optional(tr("In package.json gibt es kein Skript „build“.")));
    setNote(m_npmrc, found ? settingsNote(steps) : std::nullopt);
    // Both are needed: m_seconds keeps the time of an earlier build while a new one runs, and
    // finished() is false during that time.
    setNote(m_success, finished() && m_seconds ? std::optional(tr("Gebaut in %1 s.").arg(*m_seconds)) : std::nullopt);
    m_build->setText(finished() ? tr("Erneut bauen") : tr("Bauen"));
    m_build->setEnabled(canRun());
}

QCoro::Task<> BuildSheet::run()
{
    // The model outlives the sheet for as long as the build runs: its
    // marker is cleared even when the window goes meanwhile.
    const std::shared_ptr<SiteModel> model = m_model.shared_from_this();
    // The sheet may be closed during any wait. After each one this pointer is checked before a
    // member is touched.
    QPointer<BuildSheet> self(this);
    // Kept for comparison: if the model has another root after a wait, the user's request was for
    // a different site.
    const std::optional<QString> root = model->root();
    if (!root || running() || m_saving)
        co_return;

    // The build reads the files on disk, so unsaved edits have to be written first.
    if (model->hasChanges()) {
        // Blocks a second run during the save, when running() is still false; refresh then
        // disables the button.
        m_saving = true;
        refresh();
        QCoro::Task<> saving = model->save();
        co_await std::move(saving);
        if (!self)
            co_return;
        // Reset before any refresh below, otherwise canRun would keep the button disabled.
        m_saving = false;
        if (model->hasChanges()) {
            // The build would not show what the editor shows: nothing runs,
            // and the last build's output stays.
            setError(model->errorMessage());
            refresh();
            co_return;
        }
    }
    // Another window may have started a command meanwhile.
    if (model->commandRunningForSite() || model->root() != root) {
        refresh();
        co_return;
    }

    // The site's own manager runs its script, through corepack when it is
    // not installed.
    const PackageManager manager = PackageManager::of(*root);
    QCoro::Task<std::optional<QString>> locating = manager.program(*root, model->stopToken());
    const std::optional<QString> program = co_await std::move(locating);
    if (!self)
        co_return;
    if (!program) {
        setError(manager.unavailableText());
        refresh();
        co_return;
    }
    // Finding the program was another wait, so the same check is repeated. No wait lies between it
    // and setSiteCommand, so no other window can slip in.
    if (model->commandRunningForSite() || model->root() != root) {
        refresh();
        co_return;
    }

    const QString name = tr("Website bauen");
    beginRun();
    // Takes back the success of the last build, so its note is hidden while this one runs.
    setFinished(false);
    model->setSiteCommand(name);
    refresh();

    QElapsedTimer clock;
    clock.start();
    // Stays -1 when starting the command throws, which ends in the same failure message as a bad
    // exit code.
    int status = -1;
    try {
        QCoro::Task<int> building = Shell::run(
            *program + u' ' + manager.runArguments(QStringLiteral("build")), *root,
            [self](const QString &line) {
                if (self)
                    self->appendLine(line);
            },
            model->stopToken());
        // An exception must not leave run from here: the marker would stay set and the sheet would
        // remain in its running state.
        status = co_await std::move(building);
    } catch (const std::exception &) {
        status = -1;
    }
    const qint64 elapsed = clock.elapsed();
    // Cleared only while it still carries this build's name, so a command set meanwhile is kept.
    // This comes before the check of self, because the marker belongs to the model and not to the
    // sheet.
    if (model->siteCommand() == name)
        model->setSiteCommand(std::nullopt);
    if (!self)
        co_return;

    if (status == 0) {
        // Time and finished flag are both set before the refresh below, which builds the success
        // note from them.
        m_seconds = roundedSeconds(elapsed);
        setFinished(true);
        model->setStatus(tr("Website gebaut"));
    } else {
        setError(tr("Der Build ist fehlgeschlagen (Exit %1). Die Ursache steht meist in den letzten Zeilen der "
                    "Ausgabe.")
                     .arg(status));
    }
    // Has to precede refresh: canRun asks running(), and the button would stay disabled.
    setRunning(false);
    refresh();
}

} // namespace Ravelsund
