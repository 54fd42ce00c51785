// Pictures of the assistant panel in the main window, in its states, and of
// each settings tab, for looking at them under a virtual display:
//   AssistantPreview SITE OUT_DIR
// SITE is a copy of the blog fixture prepared by scripts/assistant-screenshots.
// An in-process backend plays the agent.
#include "App/RavelsundDuvadidApp.h"
#include "Assistant/AssistantBackend.h"
#include "Assistant/AssistantFailure.h"
#include "AssistantPanel/ClaudePanel.h"
#include "Assistant/ClaudeSession.h"
#include "AssistantPanel/PromptField.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "SettingsWindow/SettingsView.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Window/WindowViewState.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace Ravelsund;

namespace {

using Script = std::function<QCoro::Task<>(const AssistantContext &, const AssistantBackend::Emit &)>;

class PlayedBackend : public AssistantBackend
{
public:
    explicit PlayedBackend(std::vector<Script> *scripts) : m_scripts(scripts) {}
    QCoro::Task<> run(QString, AssistantContext context, Emit report) override
    {
        if (m_scripts->empty())
            co_return;
        Script script = m_scripts->front();
        m_scripts->erase(m_scripts->begin());
        QCoro::Task<> playing = script(context, report);
        co_await std::move(playing);
    }
    void cancel() override {}
    void reset() override {}

private:
    std::vector<Script> *m_scripts;
};

void shoot(QWidget *widget, const QString &file)
{
    QTest::qWait(700);
    widget->grab().save(file);
    qInfo("%s", qPrintable(file));
}

QCoro::Task<> waitFor(bool *flag)
{
    while (!*flag) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(pause);
    }
}

struct Window
{
    MainWindow window;
    std::vector<Script> scripts;

    Window(const QString &site)
    {
        window.resize(1280, 800);
        window.show();
        QTest::qWaitForWindowExposed(&window);
        SiteModel &model = window.model();
        QTest::qWaitFor([&] { return model.siteOpening()->info() == std::nullopt; }, 30000);
        model.launch(model.siteOpening()->open(site));
        QTest::qWaitFor([&] { return model.root().has_value() && SiteModel::runningTasks() == 0; }, 30000);
        model.assistant()->claude()->setBackendFactory(
            [this](AssistantBackendKind) { return std::make_unique<PlayedBackend>(&scripts); });
        model.changeSelection([&model] { model.setSidebarSelection(SidebarItem::collection("blog")); });
        QTest::qWaitFor([&] { return model.sidebarSelection().has_value(); }, 5000);
        window.content()->viewState()->setShowClaude(true);
        QTest::qWaitFor([&] { return model.assistant()->claude()->located(); }, 30000);
    }
    ClaudePanel *panel() const { return window.content()->claudePanel(); }
    void send(const QString &text)
    {
        panel()->setPrompt(text);
        panel()->send();
    }
    void settle()
    {
        QTest::qWaitFor([&] { return !window.model().assistant()->claude()->isRunning() && SiteModel::runningTasks() == 0; },
                        30000);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (argc < 3)
        return 2;
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    const QString home = QDir::homePath();

    {
        // No Claude Code on this computer yet.
        Window first(site);
        shoot(&first.window, out + "panel-unavailable.png");
    }
    QDir().mkpath(home + "/.local/bin");
    QFile program(home + "/.local/bin/claude");
    program.open(QIODevice::WriteOnly);
    program.write("#!/bin/sh\necho '2.1.0 (Claude Code)'\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    {
        Window w(site);
        shoot(&w.window, out + "panel-fresh-collection.png");
        w.panel()->websiteSegment()->click();
        shoot(&w.window, out + "panel-fresh-site.png");
        w.panel()->collectionSegment()->click();

        // A conversation with activity, a denied tool, a notice and an error.
        w.scripts.push_back([](const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
            report(ClaudeEvent::started("s1", "claude-sonnet-4-5"));
            report(ClaudeEvent::tool("t1", "Read", "src/content/blog/hallo-welt.md"));
            report(ClaudeEvent::tool("t2", "Glob", "src/content/blog/**/*.md"));
            report(ClaudeEvent::text("Ich habe die **vorhandenen Beiträge** gelesen. Der neue Eintrag bekommt das "
                                   "Schema von `blog` und erscheint als *Entwurf*.\n\n- Titel: Sommerfest\n- "
                                   "Datum: 12. Juli\n\nMehr dazu in der [Astro-Doku](https://docs.astro.build)."));
            report(ClaudeEvent::tool("t3", "Bash", "npm install sharp"));
            report(ClaudeEvent::denied("t3", "Bash"));
            report(ClaudeEvent::note("Sitzung fortgesetzt."));
            throw AssistantFailure(QStringLiteral("Claude Code hat mit Fehler 1 beendet.\nnpm ERR! network"));
            co_return;
        });
        w.send("Schreib einen Blogbeitrag über unser Sommerfest am 12. Juli, mit den Fotos im Ordner Sommerfest.");
        w.settle();
        shoot(&w.window, out + "panel-conversation.png");

        // Running with live text.
        bool release = false;
        w.scripts.push_back([&release](const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
            report(ClaudeEvent::started("s1", "claude-sonnet-4-5"));
            report(ClaudeEvent::tool("t4", "Read", "src/content/blog/sommerfest.md"));
            report(ClaudeEvent::textDelta("Ich kürze den Text auf drei Absätze und behalte die Bildunterschriften, "));
            report(ClaudeEvent::textDelta("damit die Fotos weiter passen …"));
            QCoro::Task<> waiting = waitFor(&release);
            co_await std::move(waiting);
        });
        w.send("kürzer");
        QTest::qWaitFor([&] { return w.window.model().assistant()->claude()->isRunning(); }, 10000);
        w.panel()->setPrompt("Und bitte eine Zwischenüberschrift");
        shoot(&w.window, out + "panel-running.png");
        release = true;
        w.settle();
        w.panel()->setPrompt(QString());

        // The permission question.
        bool answered = false;
        w.scripts.push_back([&answered](const AssistantContext &context,
                                        const AssistantBackend::Emit &report) -> QCoro::Task<> {
            report(ClaudeEvent::textDelta("Für die Bilder brauche ich sharp."));
            QCoro::Task<AskChoice> asking = context.ask(
                AskRequest{"execute", "npm install sharp", "Weitere Pakete werden nur nach Rückfrage installiert.",
                           true, "„Immer erlauben“ gilt in diesem Gespräch nur für genau diesen Befehl."});
            co_await std::move(asking);
            answered = true;
        });
        w.send("Bilder verkleinern");
        QTest::qWaitFor([&] { return w.window.model().assistant()->claude()->pendingAsk().has_value(); }, 10000);
        shoot(&w.window, out + "panel-permission.png");
        w.window.model().assistant()->claude()->answerAsk(AskChoice::reject);
        w.settle();

        // Changes: a new entry and a changed one.
        w.scripts.push_back([site](const AssistantContext &, const AssistantBackend::Emit &report) -> QCoro::Task<> {
            QFile created(site + "/src/content/blog/sommerfest-am-see-mit-vielen-fotos.md");
            created.open(QIODevice::WriteOnly);
            created.write("---\ntitle: Sommerfest am See\ndate: 2024-07-12\nauthor: anna\ndraft: true\n---\n\n"
                          "Am 12. Juli feierten wir am See.\n");
            created.close();
            const QStringList entries = QDir(site + "/src/content/blog").entryList({"*.md"}, QDir::Files);
            for (const QString &name : entries) {
                if (name.startsWith("sommerfest"))
                    continue;
                QFile changed(site + "/src/content/blog/" + name);
                changed.open(QIODevice::Append);
                changed.write("\nNachtrag von Claude.\n");
                break;
            }
            report(ClaudeEvent::text("Angelegt: **Sommerfest am See** (Entwurf)."));
            co_return;
        });
        w.send("Leg den Beitrag an");
        w.settle();
        shoot(&w.window, out + "panel-changes.png");
    }

    SettingsView settings;
    settings.show();
    QTest::qWaitForWindowExposed(&settings);
    for (int i = 0; i < settings.count(); ++i) {
        settings.setCurrentIndex(i);
        QTest::qWait(i == 3 ? 4000 : 300);
        shoot(&settings, out + QStringLiteral("settings-%1.png").arg(i + 1));
    }
    return 0;
}
