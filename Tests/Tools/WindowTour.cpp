// Walks the main window through a few states of an open site and saves a
// picture of each, for looking at them under a virtual display:
//   WindowTour SITE OUT_DIR
// SITE is a copy of the blog fixture prepared by scripts/window-tour.
#include "App/RavelsundDuvadidApp.h"
#include "Model/Document/EntryLoading.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Document/DraftValidation.h"
#include "Window/ContentView.h"
#include "Window/EntryListView.h"
#include "Window/MainWindow.h"
#include "Window/SearchField.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace Ravelsund;

namespace {

void settle(int ms = 600)
{
    QTest::qWait(ms);
}

void shoot(QWidget *widget, const QString &file)
{
    settle();
    widget->grab().save(file);
    qInfo("%s", qPrintable(file));
}

void pick(SiteModel &model, const SidebarItem &item, std::optional<QString> entry)
{
    model.changeSelection([&model, item] { model.setSidebarSelection(item); });
    QTest::qWaitFor([&] { return model.sidebarSelection() == item; }, 5000);
    if (entry) {
        model.changeSelection([&model, entry] { model.setSelectedEntry(entry); });
        QTest::qWaitFor([&] { return !model.draft().empty() && !model.entryLoading()->visible(); }, 10000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RavelsundDuvadidApp::prepareApplication();
    if (argc < 3) {
        qWarning("usage: WindowTour SITE OUT_DIR");
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    MainWindow::setDidAutoOpen(true);
    MainWindow window;
    window.show();
    QTest::qWaitForWindowExposed(&window);
    SiteModel &model = window.model();
    model.launch(model.siteOpening()->open(site));
    QTest::qWaitFor([&] { return model.root() && !model.siteOpening()->info(); }, 30000);

    // A date with a time being typed, and a whole number with a message.
    pick(model, SidebarItem::inFolder("blog", "archiv"), QStringLiteral("src/content/blog/archiv/hallo-welt.md"));
    auto *form = window.content()->inspectorColumn()->findChild<FieldForm *>();
    auto *date = form->row("date")->findChild<QLineEdit *>();
    if (date) {
        form->findChild<QScrollArea *>()->ensureWidgetVisible(date);
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, "2024-06-02T09:3", Qt::NoModifier, 40);
        shoot(&window, out + "datetime-typing.png");
    }
    auto *reading = form->row("readingTime")->findChild<QLineEdit *>();
    form->findChild<QScrollArea *>()->ensureWidgetVisible(reading);
    reading->setFocus();
    reading->selectAll();
    QTest::keyClicks(reading, "9.6");
    QTest::qWaitFor([&] { return !model.validation()->issues().empty(); }, 10000);
    shoot(&window, out + "integer-message.png");
    shoot(&window, out + "save-with-errors.png");
    model.revert();

    // Hits of a search at the collection's root, which holds no entries.
    pick(model, SidebarItem::collection("blog"), std::nullopt);
    auto *list = window.findChild<EntryListView *>();
    list->searchField()->edit()->setText(QStringLiteral("e"));
    shoot(&window, out + "search-root.png");
    list->searchField()->edit()->clear();

    // An English entry of an English site, spell-checked in English.
    pick(model, SidebarItem::inFolder("blog", "archiv"), QStringLiteral("src/content/blog/archiv/english.md"));
    shoot(&window, out + "english-spelling.png");

    // A long status while the fields are shown: all of it readable.
    model.setStatus(QStringLiteral("Auf diesem Computer gesichert, noch nicht hochgeladen (Server nicht erreichbar?): "
                                   "Der Server antwortet nicht. Ravelsund versucht es beim nächsten Sichern wieder; "
                                   "Veröffentlichen lädt alles hoch, sobald er wieder erreichbar ist."));
    shoot(&window, out + "status-with-fields.png");

    // The window at its minimum size, fields shown.
    window.resize(window.minimumSize());
    shoot(&window, out + "minimum-size.png");
    return 0;
}
