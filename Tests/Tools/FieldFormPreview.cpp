// Shows the field form of one entry at the inspector's width, the way the
// main window's inspector does, for screenshots:
//   FieldFormPreview SITE COLLECTION ENTRY [WIDTH [HEIGHT]]
// ENTRY is the entry's site path ("src/content/blog/hallo-welt.md") or a data
// entry's path ("src/data/authors.json#anna").
#include "Platform/SemanticColor.h"
#include "Editors/FieldForm.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVBoxLayout>

using namespace Ravelsund;

namespace {

QCoro::Task<> openEntry(SiteModel *model, QString site, QString collection, QString entry)
{
    co_await model->siteOpening()->open(site);
    model->setSidebarSelection(SidebarItem::collection(collection));
    model->setSelectedEntry(entry);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    if (argc < 4) {
        qWarning("usage: FieldFormPreview SITE COLLECTION ENTRY [WIDTH [HEIGHT]]");
        return 2;
    }
    const QString site = QString::fromLocal8Bit(argv[1]);
    const QString collection = QString::fromLocal8Bit(argv[2]);
    const QString entry = QString::fromLocal8Bit(argv[3]);
    const int width = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 320;
    const int height = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 1000;

    auto model = SiteModel::create();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ravelsund"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, SemanticColors::color(SemanticColor::sidebarBackground, palette));
    window.setPalette(palette);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FieldForm(model.get(), &window));
    window.resize(width, height);
    window.show();
    model->launch(openEntry(model.get(), site, collection, entry));
    return app.exec();
}
