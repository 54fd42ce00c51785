#include "Collections/NewRouteSheet.h"

#include "Platform/SemanticColor.h"
#include "Collections/CodeArea.h"
#include "CollectionViewFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Ravelsund;

namespace {

const QString titleLayout = R"(---
interface Props { title: string; Subtitle?: string; heroImage: ImageMetadata }
const { title } = Astro.props;
const kicker = Astro.props.kicker;
---
<main><slot /></main>
)";

const QString titleOnlyLayout = R"(---
interface Props { title: string }
---
<slot name="body" />
)";

const QString noSlotLayout = R"(---
interface Props { title: string }
---
<main></main>
)";

class NewRouteSheetTest : public Testing::CollectionViewFixture
{
protected:
    void SetUp() override
    {
        CollectionViewFixture::SetUp();
        m_model = makeModel();
        setUpSite(*m_model);
        m_model->setSchemas({schema("posts", {field("title", FieldKind::text(), true), field("cover", FieldKind::text(), true),
                                              field("Subtitle", FieldKind::date())})});
        CollectionSource source("src/content/posts", QStringList{"**/*.md"}, false);
        source.imageFields = std::set<QString>{"cover"};
        m_model->setSources({{"posts", source}});
    }

    QWidget *row(NewRouteSheet &sheet, const QString &prop) { return sheet.findChild<QWidget *>("prop:" + prop); }
    QComboBox *picker(NewRouteSheet &sheet, const QString &prop)
    {
        QWidget *found = row(sheet, prop);
        return found ? found->findChild<QComboBox *>("field") : nullptr;
    }
    static QColor colourOf(const QWidget *widget) { return widget->palette().color(QPalette::WindowText); }

    std::shared_ptr<SiteModel> m_model;
};

TEST_F(NewRouteSheetTest, OneLayoutIsChosenAtOnceWithItsPropsPreselectedByExactName)
{
    write("src/layouts/Base.astro", titleLayout);
    NewRouteSheet sheet(m_model.get(), "posts");
    EXPECT_EQ(sheet.chosenLayout(), "src/layouts/Base.astro");
    EXPECT_EQ(sheet.width(), 600);
    EXPECT_EQ(textOf(&sheet, "title"), "Seiten für „posts“ anlegen");
    // title matches; the field Subtitle has its spelling but holds a date,
    // which the text prop Subtitle does not take; heroImage has no field.
    EXPECT_EQ(sheet.mapping().value("title"), "title");
    EXPECT_EQ(sheet.mapping().value("Subtitle"), "");
    EXPECT_EQ(sheet.mapping().value("heroImage"), "");
    EXPECT_EQ(sheet.findChild<QLineEdit *>("indexTitle")->text(), "Posts");
    EXPECT_TRUE(sheet.findChild<CodeArea *>("preview")->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.findChild<CodeArea *>("preview")->text().startsWith("// src/pages/posts/[...slug].astro\n---\n"));

    // Markers: required missing in red, required set in orange, only used "Pflicht?".
    auto markerOf = [&](const QString &prop) { return row(sheet, prop)->findChild<QLabel *>("marker"); };
    EXPECT_EQ(markerOf("title")->text(), "Pflicht");
    EXPECT_EQ(colourOf(markerOf("title")), SemanticColors::color(SemanticColor::orange, sheet.palette()));
    EXPECT_EQ(colourOf(markerOf("heroImage")), SemanticColors::color(SemanticColor::red, sheet.palette()));
    EXPECT_EQ(markerOf("kicker")->text(), "Pflicht?");
    EXPECT_EQ(markerOf("kicker")->toolTip(), "Aus dem Layout nicht ablesbar, ob es diese Angabe braucht");
    EXPECT_EQ(markerOf("Subtitle"), nullptr);
    EXPECT_EQ(textOf(row(sheet, "heroImage"), "type"), "Bild");
    EXPECT_EQ(textOf(&sheet, "missing"), "Pflicht für das Layout, aber keinem Feld zugeordnet: heroImage. Die Seiten "
                                         "brächen beim Build ab. Feld zuordnen oder ein anderes Layout wählen.");
    EXPECT_FALSE(sheet.findChild<QPushButton *>("create")->isEnabled());

    // An image field fits the image prop; a text field would not.
    picker(sheet, "heroImage")->setCurrentIndex(picker(sheet, "heroImage")->findData("cover"));
    EXPECT_FALSE(sheet.findChild<QLabel *>("missing")->isVisibleTo(&sheet));
    EXPECT_FALSE(row(sheet, "heroImage")->findChild<QWidget *>("warning")->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.findChild<QPushButton *>("create")->isEnabled());
    // A text field is not even offered for it, and the row says why.
    EXPECT_EQ(picker(sheet, "heroImage")->findData("title"), -1);
    const QLabel *unoffered = row(sheet, "heroImage")->findChild<QLabel *>("unoffered");
    EXPECT_EQ(unoffered->text(), "Das Layout erwartet Bild, 2 andere Felder passen nicht dazu.");
    EXPECT_EQ(unoffered->toolTip(), "Nicht zur Wahl: title (Text), Subtitle (Datum)");
    // A mismatch set from elsewhere still warns.
    sheet.setField("heroImage", "title");
    EXPECT_TRUE(row(sheet, "heroImage")->findChild<QWidget *>("warning")->isVisibleTo(&sheet));

    // "–" on a required prop: red again, missing, not in the plan.
    picker(sheet, "title")->setCurrentIndex(0);
    EXPECT_EQ(colourOf(markerOf("title")), SemanticColors::color(SemanticColor::red, sheet.palette()));
    EXPECT_FALSE(sheet.findChild<QPushButton *>("create")->isEnabled());
    const RouteScaffold::Plan plan = sheet.plan(sheet.props());
    EXPECT_TRUE(std::none_of(plan.mapping.begin(), plan.mapping.end(), [](const auto &pair) { return pair.first == "title"; }));
}

// A prop whose type is an object (a named type or a literal) is offered only
// the fields that hold objects: a text there renders as "undefined".
TEST_F(NewRouteSheetTest, PickersOfferOnlyFieldsThatFitThePropsType)
{
    m_model->setSchemas({schema("posts", {field("title", FieldKind::text(), true),
                                          field("meta", FieldKind::object({field("author", FieldKind::text())})),
                                          field("tags", FieldKind::list(FieldKind::text())),
                                          field("extra", FieldKind::unknown("anyOf"))})});
    write("src/layouts/Base.astro", "---\nimport type { SiteMeta } from '../types';\n"
                                    "interface Props { title: string; meta: SiteMeta; tags?: string[];\n"
                                    "  size?: 'klein' | 'gross'; any: unknown }\n---\n<slot />\n");
    NewRouteSheet sheet(m_model.get(), "posts");
    auto offered = [&](const QString &prop) {
        QStringList names;
        for (int i = 0; i < picker(sheet, prop)->count(); ++i)
            names << picker(sheet, prop)->itemText(i);
        return names;
    };
    EXPECT_EQ(offered("title"), (QStringList{"–", "title", "extra"}));
    EXPECT_EQ(offered("meta"), (QStringList{"–", "meta", "extra"}));
    EXPECT_EQ(offered("tags"), (QStringList{"–", "tags", "extra"}));
    EXPECT_EQ(offered("size"), (QStringList{"–", "title", "extra"}));
    EXPECT_EQ(offered("any"), (QStringList{"–", "title", "meta", "tags", "extra"}));
    EXPECT_EQ(sheet.mapping().value("meta"), "meta");
    EXPECT_EQ(textOf(row(sheet, "meta"), "unoffered"),
              "Das Layout erwartet „SiteMeta“, 2 andere Felder passen nicht dazu.");
    EXPECT_EQ(row(sheet, "meta")->findChild<QLabel *>("unoffered")->toolTip(),
              "Nicht zur Wahl: title (Text), tags (Liste)");
    EXPECT_EQ(textOf(row(sheet, "tags"), "unoffered"), "Das Layout erwartet Liste, 2 andere Felder passen nicht dazu.");
    m_model->setSchemas({schema("posts", {field("title", FieldKind::text(), true), field("n", FieldKind::number())})});
    NewRouteSheet fewer(m_model.get(), "posts");
    EXPECT_EQ(textOf(row(fewer, "title"), "unoffered"),
              "Das Layout erwartet Text, das Feld „n“ (Zahl) passt nicht dazu.");
    EXPECT_EQ(row(sheet, "any")->findChild<QLabel *>("unoffered"), nullptr);
}

TEST_F(NewRouteSheetTest, TheOverviewNeedsALayoutThatAsksOnlyForTheTitle)
{
    write("src/layouts/Base.astro", titleLayout);
    write("src/layouts/Plain.astro", titleOnlyLayout);
    NewRouteSheet sheet(m_model.get(), "posts");
    EXPECT_EQ(sheet.chosenLayout(), "");
    EXPECT_FALSE(sheet.findChild<CodeArea *>("preview")->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.findChild<QPushButton *>("create")->isEnabled());
    auto *toggle = sheet.findChild<QCheckBox *>("withIndex");

    sheet.chooseLayout("src/layouts/Plain.astro");
    EXPECT_TRUE(toggle->isEnabled());
    toggle->setChecked(true);
    EXPECT_TRUE(sheet.findChild<QLineEdit *>("indexTitle")->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.findChild<CodeArea *>("preview")->text().contains("// src/pages/posts/index.astro"));

    sheet.chooseLayout("src/layouts/Base.astro");
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_EQ(textOf(&sheet, "indexBlocker"), "Für eine Übersicht verlangt dieses Layout zu viel: heroImage.");
    EXPECT_FALSE(sheet.findChild<CodeArea *>("preview")->text().contains("index.astro"));
    EXPECT_FALSE(sheet.plan(sheet.props()).withIndex);

    // Choices are per layout: back on the first they are preselected anew.
    picker(sheet, "title")->setCurrentIndex(0);
    sheet.chooseLayout("src/layouts/Plain.astro");
    sheet.chooseLayout("src/layouts/Base.astro");
    EXPECT_EQ(sheet.mapping().value("title"), "title");
    sheet.chooseLayout("");
    EXPECT_TRUE(sheet.mapping().isEmpty());
    EXPECT_FALSE(sheet.findChild<QWidget *>("form")->findChild<QCheckBox *>("withIndex")->isVisibleTo(&sheet));
}

TEST_F(NewRouteSheetTest, ALayoutWithoutSlotBlocksAndAnUnreadableOneDoesNot)
{
    write("src/layouts/Bare.astro", noSlotLayout);
    write("src/layouts/Gone.astro", "x");
    NewRouteSheet sheet(m_model.get(), "posts");
    sheet.chooseLayout("src/layouts/Bare.astro");
    EXPECT_TRUE(sheet.findChild<QWidget *>("slotWarning")->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.findChild<QPushButton *>("create")->isEnabled());

    sheet.chooseLayout("src/layouts/Gone.astro");
    QFile::remove(m_root + "/src/layouts/Gone.astro");
    sheet.setField("x", ""); // redraw
    EXPECT_FALSE(sheet.findChild<QWidget *>("slotWarning")->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.findChild<QPushButton *>("create")->isEnabled());
    EXPECT_TRUE(sheet.plan(sheet.props()).mapping.empty());
}

TEST_F(NewRouteSheetTest, ARefusalIsShownAndTheSheetStays)
{
    write("src/layouts/Plain.astro", titleOnlyLayout);
    write("src/pages/posts/index.astro", "---\n---\n");
    NewRouteSheet sheet(m_model.get(), "posts");
    sheet.open();
    ASSERT_TRUE(sheet.findChild<QPushButton *>("create")->isEnabled());
    QTest::mouseClick(sheet.findChild<QPushButton *>("create"), Qt::LeftButton);
    QTRY_VERIFY(!sheet.running());
    EXPECT_EQ(sheet.failure(), "In src/pages/posts gibt es schon index.astro.");
    EXPECT_EQ(textOf(&sheet, "failure"), "In src/pages/posts gibt es schon index.astro.");
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.chosenLayout(), "src/layouts/Plain.astro");
}

} // namespace
