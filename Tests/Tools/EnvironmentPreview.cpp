// The environment check of a pnpm site on a computer with an older Node, an
// install that fails, the settings' "Umgebung" page with the site open and a
// list field after "+", for screenshots:
//   EnvironmentPreview BLOG_SITE OUT_DIR
// BLOG_SITE is a copy of the blog fixture (with node_modules); the tool puts
// stand-ins for node and corepack first on the search path.
#include "App/RavelsundDuvadidApp.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Preview/SiteCheckPopover.h"
#include "Preview/ToolsCheckView.h"
#include "SettingsWindow/SettingsView.h"

#include "Foundation/DetachedTask.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Ravelsund;

namespace {

void write(const QString &path, const QByteArray &text, bool program = false)
{
    // QFile creates no missing folders, so the parent is made first; for "bin/node" that is "bin".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    if (program)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The 600 ms of running event loop let pending layout and painting finish before the widget is
// rendered into the picture. The widget draws itself, so other windows lying over it do not
// appear.
void shoot(QWidget *widget, const QString &file)
{
    QTest::qWait(600);
    widget->grab().save(file);
    qInfo("%s", qPrintable(file));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 3) {
        qWarning("usage: EnvironmentPreview BLOG_SITE OUT_DIR");
        return 2;
    }
    const QString blog = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');

    QTemporaryDir folder;
    const QString bin = folder.filePath("bin");
    write(bin + "/node", "#!/bin/sh\necho v20.19.2\n", true);
    // The raw string passes the shell's quotes and backslashes through unchanged. It needs the
    // delimiter SH because the text itself contains a closing parenthesis followed by a quote,
    // which would end a plain raw string. The script prints a stack trace and exits with 1, so
    // every call of it fails.
    write(bin + "/corepack", R"SH(#!/bin/sh
echo "/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535"
echo "  if (key == null) throw new Error(\`Cannot find matching keyid: \${JSON.stringify({ signatures, keys })}\`);"
echo "                                   ^"
echo ""
echo "Error: Cannot find matching keyid: {\"signatures\":[{\"sig\":\"MEUCIQDHkf\",\"keyid\":\"SHA256:DhQ8wR5APBvFHLF/+Tc+AYvPOdTpcIDqOhxsBHRwC7U\"}]}"
echo "    at verifySignature (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535:47)"
echo "    at fetchLatestStableVersion (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21553:5)"
echo ""
echo "Node.js v20.20.2"
exit 1
)SH",
          true);
    // Set before the first model exists, so that the first check already runs with it, and cleared
    // again before the blog is opened.
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin));
    const QString site = folder.filePath("sternwarte");
    write(site + "/package.json",
          R"({"name":"sternwarte","dependencies":{"astro":"^7.0.0"},"packageManager":"pnpm@9.15.9"})");
    write(site + "/pnpm-lock.yaml", "lockfileVersion: '9.0'\n\nimporters:\n\n  .:\n    dependencies:\n      astro:\n"
                                    "        specifier: ^7.0.0\n        version: 7.0.4(typescript@5.9.3)\n");

    auto model = SiteModel::create();
    model->setRoot(site);
    SiteCheckPopover popover(model);
    popover.move(0, 0);
    popover.show();
    EnvironmentCheck *check = model->preview()->environment();
    // "Not running" alone would also hold before the check has begun, so the wait also asks for a
    // site to be recorded.
    QTest::qWaitFor([&] { return !check->isRunning() && !check->site().empty(); }, 60000);
    shoot(&popover, out + "01-pruefung-alte-node.png");

    // The coroutine is only started here; the wait below drives it. Requiring a log that is not
    // empty keeps that wait from ending before the install has produced any output.
    runDetached(check->apply(EnvironmentCheck::Fix::npmInstall, site), {});
    QTest::qWaitFor([&] { return !check->fixing() && !check->isRunning() && !check->log().isEmpty(); }, 60000);
    shoot(&popover, out + "02-installation-fehlgeschlagen.png");
    popover.hide();

    SettingsView settings;
    settings.resize(settings.width(), 600);
    settings.show();
    settings.setCurrentIndex(6); // "Umgebung"
    auto *tools = settings.findChild<ToolsCheckView *>();
    // This pause gives the page time to start its check, since the next wait would end at once if
    // none were running yet.
    QTest::qWait(300);
    QTest::qWaitFor([&] { return tools && !tools->check()->isRunning(); }, 60000);
    shoot(&settings, out + "03-einstellungen-umgebung.png");
    settings.hide();

    // The list field: "+" below the visible part of the form.
    qunsetenv("RAVELSUND_TEST_PATH");
    auto entryModel = SiteModel::create();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form is bound to the model while that is still empty, and gets its rows only after the
    // site is open and an entry is selected below.
    auto *form = new FieldForm(entryModel.get(), &window);
    layout->addWidget(form);
    window.resize(340, 520);
    window.show();
    runDetached(entryModel->siteOpening()->open(blog), {});
    QTest::qWaitFor([&] { return entryModel->root().has_value(); }, 30000);
    entryModel->setSidebarSelection(SidebarItem::collection("blog"));
    entryModel->setSelectedEntry(QStringLiteral("src/content/blog/hallo-welt.md"));
    // The button is looked up through this row, so the row has to exist first; it appears some
    // time after the entry is selected.
    QTest::qWaitFor([&] { return form->row("tags") != nullptr; }, 10000);
    QTest::qWait(300);
    auto *add = form->row("tags")->findChild<QToolButton *>("addButton");
    // Five new items push the list past the visible part of the form. The pause after each click
    // lets the new row be laid out and the focus settle before the next one.
    for (int i = 0; i < 5; ++i) {
        add->click();
        QTest::qWait(50);
    }
    // The keys go to whichever widget has the focus, not to a named field, so the picture also
    // shows where the last "+" left the cursor.
    QTest::keyClicks(QApplication::focusWidget(), "reise");
    shoot(&window, out + "04-liste-nach-plus.png");
    return 0;
}
