/*
 * Drives a site model on a copy of the blog fixture and checks what its draft validation and its
 * loading indicator report, and when. The fixture writes one faulty entry into the copy before the
 * site is opened. Selecting an entry or editing it leads to a delayed run, announced by due(), so
 * the validation tests wait on pending() before they read the final issues, warnings and body
 * notes. The last test leaves validation aside and drives the indicator directly with begin() and
 * end().
 */
#include "Model/SiteModel.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Document/DraftValidation.h"
#include "Support/OpenSiteFixture.h"
#include "Support/TextFiles.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::writeText;
using Note = ValidationReport::Note;

namespace {

// A blog entry without its required title, with a reference to an unknown
// author, a cover that does not exist, a broken site link and images that
// are missing or lack a description.
const QString faultyEntry = "src/content/blog/pruefen.md";
const char *faultyText = "---\n"
                         "date: 2024-05-01\n"
                         "author: niemand\n"
                         "cover: ./fehlt.png\n"
                         "---\n"
                         "Erste Zeile.\n"
                         "Ein [kaputter Link](/blog/gibt-es-nicht/).\n"
                         "![Foto](./weg.png)\n"
                         "![](./2024-05-01-erster-beitrag/cover.png)\n";

class SiteModelValidation : public Testing::OpenSiteFixture
{
protected:
    void SetUp() override
    {
        OpenSiteFixture::SetUp();
        m_site = copySite("blog");
        // Written before openCopy(), so that the entry is already there when the site is read.
        writeText(m_site + "/" + faultyEntry, faultyText);
        openCopy();
        m_model->setSidebarSelection(SidebarItem::collection("blog"));
    }

    // Selects an entry and waits until its values are loaded and checked.
    void select(const QString &id)
    {
        m_model->setSelectedEntry(id);
        // The draft must equal the loaded data as well, so that an edit made afterwards starts
        // from the entry's own values.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->loadedText().isEmpty() && m_model->draft() == m_model->loadedData(); },
                                    10000));
        settle();
    }
    // Returns at once when no run is pending, so it belongs after the change that schedules one.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->validation()->pending(); }, 10000));
    }
};

} // namespace

TEST_F(SiteModelValidation, FaultyEntryGetsItsMessagesInPlaceAndOrder)
{
    m_model->setSelectedEntry(faultyEntry);
    // An issue can only appear once the entry is loaded and checked; settle() alone looks at
    // pending() and not at the load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->validation()->issues().empty(); }, 10000));
    settle();

    EXPECT_EQ(m_model->validation()->issues().at("title"), QStringList{"Pflichtfeld"});
    // Asserted first because at() throws for a missing key.
    ASSERT_EQ(m_model->validation()->issues().count("cover"), 1u);
    EXPECT_TRUE(m_model->validation()->issues().at("cover").first().startsWith("Datei ./fehlt.png gibt es nicht"))
        << m_model->validation()->issues().at("cover").first().toStdString();
    EXPECT_EQ(m_model->validation()->warnings().at("author"), QStringList{"Eintrag „niemand“ gibt es in authors nicht"});

    QStringList pointers;
    for (const ValidationReport::Message &message : m_model->validation()->messages())
        pointers << message.pointer;
    // One list holds issues and warnings together, and severity does not order it: the warning for
    // /author stands between two issues.
    EXPECT_EQ(pointers, (QStringList{"/title", "/author", "/cover"}));

    const std::vector<Note> &body = m_model->validation()->bodyMessages();
    ASSERT_EQ(body.size(), 3u);
    EXPECT_TRUE(body[0].text.startsWith("Zeile 2: Seite /blog/gibt-es-nicht/ gibt es nicht")) << body[0].text.toStdString();
    EXPECT_TRUE(body[0].isWarning);
    // The path is resolved against the entry's folder, src/content/blog, and a missing file is an
    // error, hence false.
    EXPECT_EQ(body[1], (Note{"Zeile 3: Datei ./weg.png gibt es nicht (src/content/blog/weg.png)", false}));
    EXPECT_EQ(body[2],
              (Note{"Zeile 4: Bild ohne Beschreibung – zwischen [ ] kurz sagen, was zu sehen ist (für Screenreader "
                    "und Suchmaschinen)",
                    true}));

    // Typing the title takes its message away.
    JSONValue::Object draft = m_model->draft();
    draft["title"] = JSONValue("Prüfen");
    // The draft edited above is a copy; the model learns of the title only here.
    m_model->setDraft(draft);
    settle();
    EXPECT_EQ(m_model->validation()->issues().count("title"), 0u);
    EXPECT_EQ(m_model->validation()->warnings().count("author"), 1u);
}

TEST_F(SiteModelValidation, ABurstOfEditsValidatesOnceAfterTheLast)
{
    select("src/content/blog/hallo-welt.md");
    // Connected after select(), so the runs that loading caused are not counted.
    QSignalSpy runs(m_model->validation(), &DraftValidation::due);
    QElapsedTimer sinceLast;
    qint64 waited = -1;
    QObject::connect(m_model->validation(), &DraftValidation::due, m_model.get(), [&] { waited = sinceLast.elapsed(); });
    for (int i = 0; i < 3; ++i) {
        // The edits fall at about 0, 100 and 200 ms. A delay of 150 ms that did not restart would
        // end some 50 ms after the second edit, and a further run would follow.
        if (i > 0)
            QTest::qWait(100);
        m_model->setBody(m_model->body() + "x");
        sinceLast.start();
    }
    EXPECT_TRUE(m_model->validation()->pending());
    settle();
    // Leaves time for a surplus second run to show up in the count.
    QTest::qWait(200);
    EXPECT_EQ(runs.count(), 1);
    // Only a lower bound, since a busy machine may deliver the timer late.
    EXPECT_GE(waited, 140);

    // The same body again is no edit.
    m_model->setBody(m_model->body());
    EXPECT_FALSE(m_model->validation()->pending());
}

TEST_F(SiteModelValidation, ResultsBelongToTheEntryTheyWereComputedFor)
{
    m_model->setSelectedEntry(faultyEntry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->validation()->issues().count("title") == 1; }, 10000));
    settle();

    // A run for the faulty entry is under way when another entry is chosen.
    const QString other = "src/content/blog/hallo-welt.md";
    // Keeps the issues as they stood at every change, so that a wrong result shown only briefly is
    // caught too.
    std::vector<std::map<QString, QStringList>> seen;
    QObject::connect(m_model->validation(), &DraftValidation::issuesChanged, m_model.get(), [&] { seen.push_back(m_model->validation()->issues()); });
    bool switched = false;
    QObject::connect(m_model->validation(), &DraftValidation::due, m_model.get(), [&] {
        // The other entry gets runs of its own, which emit due() again; only the first one may
        // switch.
        if (switched)
            return;
        switched = true;
        m_model->setSelectedEntry(other);
        // Cleared at once.
        EXPECT_TRUE(m_model->validation()->issues().empty());
        EXPECT_TRUE(m_model->validation()->bodyMessages().empty());
    });
    // Starts a run without an edit, so the faulty entry's draft stays as it was loaded.
    m_model->validation()->schedule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return switched && m_model->loadedText().contains("Hallo Welt"); }, 10000));
    settle();

    for (const auto &issues : seen)
        EXPECT_EQ(issues.count("title"), 0u) << "the faulty entry's results reached the other entry";
    EXPECT_TRUE(m_model->validation()->issues().empty());
    EXPECT_TRUE(m_model->validation()->bodyMessages().empty());
}

TEST_F(SiteModelValidation, LoadingIndicatorShowsOnlyForSlowLoads)
{
    QSignalSpy shown(m_model->entryLoading(), &EntryLoading::visibleChanged);
    m_model->entryLoading()->begin();
    QTest::qWait(100);
    m_model->entryLoading()->end();
    // Now about 350 ms after begin(), past the 0.25 s at which a timer left running by end() would
    // have shown the indicator.
    QTest::qWait(250);
    EXPECT_EQ(shown.count(), 0);

    // Overlapping loads share one indicator, shown from 0.25 s until the last ends.
    m_model->entryLoading()->begin();
    m_model->entryLoading()->begin();
    QTest::qWait(150);
    EXPECT_FALSE(m_model->entryLoading()->visible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_model->entryLoading()->visible(); }, 1000));
    m_model->entryLoading()->end();
    // One of two loads has ended, so the indicator has to stay.
    EXPECT_TRUE(m_model->entryLoading()->visible());
    m_model->entryLoading()->end();
    // Hidden within end() itself: no event loop runs in between.
    EXPECT_FALSE(m_model->entryLoading()->visible());
}
