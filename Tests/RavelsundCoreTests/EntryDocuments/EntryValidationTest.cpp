#include "EntryDocuments/EntryValidation.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Message = ValidationReport::Message;
using Note = ValidationReport::Note;

namespace {

ValidationIssue issue(const QString &path, const QString &keyword, const char *params = nullptr)
{
    ValidationIssue result;
    result.path = path;
    result.keyword = keyword;
    if (params)
        result.params = JSONValue::parse(params);
    return result;
}

// A site with a home page and one more page, nothing else.
class EntryValidationReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *page : {"src/pages/index.astro", "src/pages/kontakt.astro"}) {
            const QString path = m_site.filePath(page);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir().mkpath(m_site.filePath("src/content/blog"));
        QFile image(m_site.filePath("src/content/blog/da.png"));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        m_routes = SiteRoutes(m_site.path(), ProjectConfig(), {});
    }

    EntryValidation::Input input(const char *draft, const QString &body)
    {
        EntryValidation::Input in;
        in.draft = *JSONValue::parse(draft).objectValue();
        in.body = body;
        in.entryPath = QStringLiteral("src/content/blog/eintrag.md");
        in.routes = &m_routes;
        in.exists = [this](const QString &path) { return QFileInfo::exists(m_site.filePath(path)); };
        in.siblings = [this](const QString &folder) {
            return QDir(m_site.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        };
        return in;
    }

    QTemporaryDir m_site;
    SiteRoutes m_routes;
};

} // namespace

TEST(EntryValidation, placesAMessageInsideItsField)
{
    const struct
    {
        QString path;
        QStringList extra;
        QString shown;
    } cases[] = {
        {"/tags/2", {}, "Nr. 3: m"},
        {"/authors/0/name", {}, "Nr. 1 › name: m"},
        {"/title", {}, "m"},
        {"", {}, "m"},
        {"/seo", {"description"}, "description: m"},
        {"/links/-1/x", {}, "-1 › x: m"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryValidation::located(c.path, "m", c.extra), c.shown) << c.path.toStdString();

    // A missing property below the top level is named; a missing top-level
    // field stands under its own name, so it needs none.
    EXPECT_EQ(EntryValidation::located(issue("/seo", "required", R"({"missingProperty":"description"})")),
              "description: Pflichtfeld");
    EXPECT_EQ(EntryValidation::located(issue("", "required", R"({"missingProperty":"title"})")), "Pflichtfeld");
}

TEST_F(EntryValidationReport, schemaErrorsGoUnderTheirFieldWithPointers)
{
    EntryValidation::Input in = input(R"({"tags":["a","b","viel zu lang"]})", {});
    in.result.valid = false;
    in.result.errors = {issue("/tags/2", "maxLength", R"({"limit":5})"),
                        issue("", "required", R"({"missingProperty":"title"})")};
    const ValidationReport report = EntryValidation::report(in);
    EXPECT_EQ(report.issues, (std::map<QString, QStringList>{{"tags", {"Nr. 3: Höchstens 5 Zeichen"}},
                                                             {"title", {"Pflichtfeld"}}}));
    EXPECT_EQ(report.messages, (std::vector<Message>{{"/tags/2", "Höchstens 5 Zeichen", false},
                                                     {"/title", "Pflichtfeld", false}}));
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_TRUE(report.bodyMessages.empty());
}

TEST_F(EntryValidationReport, valueLinksReferencesAndFilesInTheirOrder)
{
    EntryValidation::Input in = input(R"({"links":[{"href":"/kontakt"},{"href":"/fehlt"}],"cover":"./weg.png"})", {});
    in.references = {{"/author", "otto", "authors"}};
    const ValidationReport report = EntryValidation::report(in);
    ASSERT_EQ(report.messages.size(), 3u);
    EXPECT_EQ(report.messages[0].pointer, "/links/1/href");
    EXPECT_TRUE(report.messages[0].isWarning);
    EXPECT_EQ(report.messages[1], (Message{"/author", in.references[0].message(), true}));
    EXPECT_EQ(report.messages[2].pointer, "/cover");
    EXPECT_FALSE(report.messages[2].isWarning); // a missing file is an error
    EXPECT_EQ(report.warnings.at("links"), QStringList{"Nr. 2 › href: " + report.messages[0].text});
    EXPECT_EQ(report.warnings.at("author"), QStringList{in.references[0].message()});
    EXPECT_EQ(report.issues.at("cover"), QStringList{report.messages[2].text});
}

TEST_F(EntryValidationReport, bodyMessagesAreOrderedByLineWithImageNotesLast)
{
    const QString body = "Text\n"
                         "[Fehlt](/gibt-es-nicht)\n"
                         "![](./da.png)\n"
                         "![Bild](./weg.png)\n"
                         "\n"
                         "[Kontakt](/kontakt)\n"
                         "![ ](./da.png)\n"
                         "\n"
                         "[Auch fehlt](/auch-nicht)\n";
    const ValidationReport report = EntryValidation::report(input("{}", body));
    ASSERT_EQ(report.bodyMessages.size(), 5u);
    EXPECT_TRUE(report.bodyMessages[0].text.startsWith("Zeile 2: Seite /gibt-es-nicht gibt es nicht"));
    EXPECT_TRUE(report.bodyMessages[0].isWarning);
    EXPECT_TRUE(report.bodyMessages[1].text.startsWith("Zeile 4: Datei ./weg.png gibt es nicht"));
    EXPECT_FALSE(report.bodyMessages[1].isWarning);
    EXPECT_TRUE(report.bodyMessages[2].text.startsWith("Zeile 9: Seite /auch-nicht gibt es nicht"));
    const QString noAlt = "Bild ohne Beschreibung – zwischen [ ] kurz sagen, was zu sehen ist (für Screenreader und "
                          "Suchmaschinen)";
    EXPECT_EQ(report.bodyMessages[3], (Note{"Zeile 3: " + noAlt, true}));
    EXPECT_EQ(report.bodyMessages[4], (Note{"Zeile 7: " + noAlt, true}));
}

TEST_F(EntryValidationReport, dataAndDocumentEntriesHaveNoBodyChecks)
{
    const QString body = "[Fehlt](/gibt-es-nicht)\n![](./weg.png)\n";
    const char *draft = R"({"href":"/fehlt","bild":"./weg.png"})";

    EntryValidation::Input data = input(draft, body);
    data.isDataEntry = true;
    const ValidationReport dataReport = EntryValidation::report(data);
    EXPECT_TRUE(dataReport.bodyMessages.empty());
    // Its values are still checked for site links, not for relative files.
    ASSERT_EQ(dataReport.messages.size(), 1u);
    EXPECT_EQ(dataReport.messages[0].pointer, "/href");

    // A document's values are checked for relative files too.
    EntryValidation::Input document = input(draft, {});
    document.isDocumentEntry = true;
    const ValidationReport documentReport = EntryValidation::report(document);
    EXPECT_TRUE(documentReport.bodyMessages.empty());
    EXPECT_EQ(documentReport.issues.count("bild"), 1u);

    // Without a route map the links are not checked at all.
    EntryValidation::Input noRoutes = input(draft, body);
    noRoutes.routes = nullptr;
    noRoutes.entryPath.reset();
    const ValidationReport bare = EntryValidation::report(noRoutes);
    EXPECT_TRUE(bare.messages.empty());
    EXPECT_EQ(bare.bodyMessages.size(), 1u); // the image without a description
}
