#include "ProjectModel/JSONValue.h"
#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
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

    QProcess astro;
    astro.setWorkingDirectory(copy.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASTRO_TELEMETRY_DISABLED", "1");
    environment.insert("NO_COLOR", "1");
    environment.insert("CI", "1");
    astro.setProcessEnvironment(environment);
    astro.setProcessChannelMode(QProcess::MergedChannels);
    astro.start(QDir(copy.path()).filePath("node_modules/.bin/astro"), {"sync"});
    ASSERT_TRUE(astro.waitForStarted()) << astro.errorString().toStdString();
    ASSERT_TRUE(astro.waitForFinished(180000)) << "astro sync did not finish";
    const QByteArray output = astro.readAll();
    ASSERT_EQ(astro.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(astro.exitCode(), 0) << output.toStdString();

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
