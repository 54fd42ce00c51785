#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Editors/ImageThumbnail.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QUrl>

namespace Ravelsund {
namespace {

// Lets every file check and decoding on worker threads finish and their
// results arrive.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Sends a drag and a drop of the files onto a widget; whether the drop was
// taken.
bool dropFiles(QWidget *target, const QStringList &files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    const QPoint point(5, 5);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

class FileFieldTest : public Testing::SiteFixture
{
protected:
    void open(const QString &collection, const QString &entry)
    {
        if (site.isEmpty())
            site = copySite("blog");
        if (!model) {
            model = makeModel();
            openSite(*model, site);
        }
        model->setSidebarSelection(SidebarItem::collection(collection));
        model->setSelectedEntry(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000));
        form = std::make_unique<FieldForm>(model.get());
        form->resize(360, 900);
        form->show();
    }

    QWidget *fileLine(const QString &field) const { return form->row(field)->findChild<QWidget *>("fileLine"); }
    bool showsFileLine(const QString &field) const
    {
        QWidget *line = fileLine(field);
        return line && line->isVisibleTo(form.get());
    }
    std::optional<JSONValue> draftValue(const QString &name) const { return form->binding(name).get(); }

    QString site;
    std::shared_ptr<SiteModel> model;
    std::unique_ptr<FieldForm> form;
};

TEST_F(FileFieldTest, AnImageFieldShowsItsThumbnailAndChoosesImagesOnly)
{
    open("blog", "src/content/blog/2024-05-01-erster-beitrag/index.md");
    FieldRow *cover = form->row("cover");
    ASSERT_TRUE(cover->isImageField());
    ASSERT_TRUE(showsFileLine("cover"));
    auto *button = fileLine("cover")->findChild<QToolButton *>("fileButton");
    EXPECT_EQ(button->text(), "Bild wählen …");
    auto *thumbnail = cover->findChild<ImageThumbnail *>();
    ASSERT_TRUE(thumbnail->isVisibleTo(form.get()));
    EXPECT_EQ(thumbnail->file(), site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnail->loadedFile() == thumbnail->file(); }, 5000));
    EXPECT_TRUE(thumbnail->showsImage());

    // Other text fields of a readable configuration get no file line.
    EXPECT_FALSE(form->row("title")->isFileField());
    EXPECT_FALSE(showsFileLine("title"));

    button->click();
    QFileDialog *chooser = cover->fileChooser();
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->nameFilters().size(), 1);
    EXPECT_TRUE(chooser->nameFilters().first().startsWith("Bilder ("));
    EXPECT_TRUE(chooser->nameFilters().first().contains("*.png"));
    EXPECT_FALSE(chooser->nameFilters().first().contains("*.pdf"));
    // Cancelling changes nothing.
    chooser->reject();
    settle();
    EXPECT_EQ(draftValue("cover"), JSONValue("./cover.png"));

    // A chosen file is copied beside the entry and referenced from it.
    QTemporaryDir elsewhere;
    QFile::copy(thumbnail->file(), elsewhere.filePath("Titel.png"));
    button->click();
    ASSERT_TRUE(cover->fileChooser());
    emit cover->fileChooser()->fileSelected(elsewhere.filePath("Titel.png"));
    cover->fileChooser()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftValue("cover") == JSONValue("./titel.png"); }, 5000));
    EXPECT_FALSE(model->errorMessage());
    // … and the thumbnail follows the new file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnail->file() == site + "/src/content/blog/2024-05-01-erster-beitrag/titel.png"; }, 5000))
        << thumbnail->file().toStdString();

    // A value naming a missing file shows the button alone.
    form->binding("cover").set(JSONValue("./fehlt.png"));
    EXPECT_FALSE(thumbnail->isVisibleTo(form.get()));
    EXPECT_TRUE(button->isVisibleTo(form.get()));
}

// However narrow the inspector, "Bild wählen …" is never cut short: beside
// the thumbnail where both fit, under it where they do not, always inside
// the form.
TEST_F(FileFieldTest, TheChooseButtonKeepsItsTitleInANarrowInspector)
{
    open("blog", "src/content/blog/2024-05-01-erster-beitrag/index.md");
    auto *thumbnail = form->row("cover")->findChild<ImageThumbnail *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnail->showsImage(); }, 5000));
    auto *button = fileLine("cover")->findChild<QToolButton *>("fileButton");
    for (const int width : {200, 240, 260, 300, 440}) {
        SCOPED_TRACE(width);
        form->resize(width, 900);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_GE(button->width(), button->sizeHint().width()) << "the title is elided";
        const QRect inForm(button->mapTo(form.get(), QPoint(0, 0)), button->size());
        EXPECT_LE(inForm.right(), form->width());
        const QRect picture(thumbnail->mapTo(form.get(), QPoint(0, 0)), thumbnail->size());
        EXPECT_FALSE(inForm.intersects(picture));
        if (width >= 440)
            EXPECT_EQ(inForm.top(), picture.top()) << "beside the thumbnail where there is room";
    }
}

TEST_F(FileFieldTest, AFileFromOutsideTheSiteIsCopiedBesideTheEntry)
{
    open("blog", "src/content/blog/hallo-welt.md");
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("Urlaub.png");
    QImage(8, 8, QImage::Format_RGB32).save(outside);

    auto *title = form->row("title")->findChild<QPlainTextEdit *>();
    EXPECT_TRUE(dropFiles(title->viewport(), {outside}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftValue("title") == JSONValue("./urlaub.png"); }, 5000));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_TRUE(QFileInfo::exists(site + "/src/content/blog/urlaub.png"));
}

TEST_F(FileFieldTest, DropsOnTextRowsImportTheFirstFileOnly)
{
    open("blog", "src/content/blog/hallo-welt.md");
    const QString folder = site + "/src/content/blog/2024-05-01-erster-beitrag/";
    QFile::copy(folder + "cover.png", folder + "zweites.png");
    auto *title = form->row("title")->findChild<QPlainTextEdit *>();
    EXPECT_TRUE(dropFiles(title->viewport(), {folder + "cover.png", folder + "zweites.png"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return draftValue("title") == JSONValue("./cover.png"); }, 5000));
    // The text field did not type the file's address on top.
    EXPECT_EQ(title->toPlainText(), "./cover.png");
    // A value beginning with "./" makes the row a file row.
    EXPECT_TRUE(showsFileLine("title"));
    EXPECT_EQ(fileLine("title")->findChild<QToolButton *>("fileButton")->text(), "Datei wählen …");

    // Rows of other kinds refuse drops.
    EXPECT_FALSE(dropFiles(form->row("rating"), {folder + "cover.png"}));
    settle();
    EXPECT_FALSE(draftValue("rating"));
}

TEST_F(FileFieldTest, EntriesOfSharedDataFilesHaveNoFileLineAndRefuseDrops)
{
    open("authors", "src/data/authors.json#anna");
    form->binding("bio").set(JSONValue("./bild.png"));
    EXPECT_FALSE(showsFileLine("bio"));
    auto *bio = form->row("bio")->findChild<QPlainTextEdit *>();
    EXPECT_FALSE(dropFiles(bio->viewport(), {site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png"}));
    settle();
    EXPECT_EQ(draftValue("bio"), JSONValue("./bild.png"));
}

TEST_F(FileFieldTest, AReferenceIsNotWrittenWhenTheSelectionMovedOnDuringTheImport)
{
    open("blog", "src/content/blog/hallo-welt.md");
    // A row that outlives the selection, writing into whatever draft the
    // model holds.
    FieldEnvironment environment;
    environment.model = model.get();
    FieldRow row(form->row("description")->field(), form->binding("description"), environment);
    const QString file = site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png";
    auto *text = row.findChild<QPlainTextEdit *>();
    EXPECT_TRUE(dropFiles(text->viewport(), {file}));
    model->setSelectedEntry(QString("src/content/blog/ueber-uns.md"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->draft().count("title") && model->draft().at("title") == JSONValue("Über uns"); }, 10000));
    settle();
    EXPECT_FALSE(model->draft().count("description"));
    EXPECT_FALSE(model->hasChanges());
}

TEST(ImageThumbnailTest, DecodesUprightWithinTheLimitAndKeepsOnlyTheCurrentFile)
{
    QTemporaryDir folder;
    const QString wide = folder.filePath("breit.png");
    const QString tall = folder.filePath("hoch.jpg");
    const QString text = folder.filePath("kein-bild.png");
    QImage(1000, 500, QImage::Format_RGB32).save(wide);
    QImage(300, 900, QImage::Format_RGB32).save(tall);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kein Bild");
    file.close();

    EXPECT_EQ(ImageThumbnail::thumbnail(wide, 240)->size(), QSize(240, 120));
    EXPECT_EQ(ImageThumbnail::thumbnail(tall, 240)->size(), QSize(80, 240));
    EXPECT_FALSE(ImageThumbnail::thumbnail(text, 240));
    EXPECT_FALSE(ImageThumbnail::thumbnail(folder.filePath("fehlt.png"), 240));

    ImageThumbnail thumbnail;
    thumbnail.setFile(wide, "./breit.png");
    // The placeholder until the file is decoded.
    EXPECT_EQ(thumbnail.sizeHint(), QSize(60, 40));
    // Another file asked for before the first finished: only its result
    // is shown.
    thumbnail.setFile(text, "./kein-bild.png");
    settle();
    EXPECT_EQ(thumbnail.loadedFile(), text);
    EXPECT_FALSE(thumbnail.showsImage());
    EXPECT_EQ(thumbnail.sizeHint(), QSize(1, 1));
    thumbnail.setFile(wide, "./breit.png");
    EXPECT_EQ(thumbnail.sizeHint(), QSize(60, 40));
    settle();
    EXPECT_TRUE(thumbnail.showsImage());
    EXPECT_EQ(thumbnail.sizeHint(), QSize(120, 60));
    EXPECT_EQ(thumbnail.accessibleName(), "Vorschau von ./breit.png");
}

TEST(ImageThumbnailTest, NeverLargerThanTheLimitOfImportedImages)
{
    QSettings().setValue("media.maxPixels", 100);
    EXPECT_EQ(ImageThumbnail::maxSide(), 100);
    QSettings().setValue("media.maxPixels", 0); // no scaling of imports
    EXPECT_EQ(ImageThumbnail::maxSide(), 240);
    QSettings().remove("media.maxPixels");
    EXPECT_EQ(ImageThumbnail::maxSide(), 240);
}

} // namespace
} // namespace Ravelsund
