#include "ProjectModel/JSONValue.h"
#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The committed schemas of the fixture are what the pinned Astro generates:
// a fresh "astro sync" in a copy of the site writes the same files.
TEST(AstroSyncIntegration, RegeneratesTheCommittedSchemas)
{
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    QString reason;
    ASSERT_TRUE(Testing::copyFixtureSite("blog", copy.path(), true, &reason)) << reason.toStdString();

    const std::optional<QString> failure = Testing::runSiteAstro(copy.path(), {"sync"});
    ASSERT_EQ(failure, std::nullopt) << failure->toStdString();

    const QDir committed(Testing::fixtureSitePath("blog") + "/.astro/collections");
    const QDir generated(copy.path() + "/.astro/collections");
    const QStringList filter{"*.schema.json"};
    ASSERT_EQ(generated.entryList(filter, QDir::Files, QDir::Name),
              committed.entryList(filter, QDir::Files, QDir::Name));
    for (const QString &name : committed.entryList(filter, QDir::Files)) {
        const QByteArray expected = readAll(committed.filePath(name));
        const QByteArray actual = readAll(generated.filePath(name));
        EXPECT_EQ(JSONValue::parse(actual), JSONValue::parse(expected)) << name.toStdString();
        // The text too: the editor takes the field order from it.
        EXPECT_EQ(actual, expected) << name.toStdString();
    }
}

} // namespace
