/*
 * Opens a copied site that lacks its generated schemas, and checks the reported steps, the schema
 * file and the entry lists that result.
 */
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "SiteFixture.h"

#include <QFileInfo>

using namespace Ravelsund;

namespace {

class SiteModelIntegration : public Testing::SiteFixture
{};

// A site without schemas whose dependencies are installed: opening runs the
// site's own "astro sync" and lists the entries.
TEST_F(SiteModelIntegration, OpeningGeneratesMissingSchemasWithTheSitesAstro)
{
    const QString site = QDir(m_folder.path()).filePath("blog");
    QDir().mkpath(site);
    QString reason;
    ASSERT_TRUE(Testing::copyFixtureSite("blog", site, true, &reason)) << reason.toStdString();
    // Makes sure the copy brought no schemas along; otherwise the later check for the file would
    // prove nothing.
    ASSERT_FALSE(QFileInfo::exists(site + "/.astro/collections"));

    auto model = makeModel();
    QStringList steps;
    // Connected before the opening, because info() holds just the current step; the list keeps
    // those that have passed. The signal can also come with no info set.
    QObject::connect(model->siteOpening(), &SiteOpening::infoChanged, model.get(), [&] {
        if (model->siteOpening()->info())
            steps << model->siteOpening()->info()->step;
    });
    openSite(*model, site);
    EXPECT_TRUE(steps.contains("Erzeuge die Schemas (astro sync) …"));
    EXPECT_TRUE(QFileInfo::exists(site + "/.astro/collections/blog.schema.json"));
    EXPECT_EQ(model->status(), "blog: 2 Collections");
    EXPECT_EQ(titles(*model, "authors"), (QStringList{"Anna Berg", "Jonas Weiß"}));
    EXPECT_FALSE(titles(*model, "blog").isEmpty());
}

} // namespace
