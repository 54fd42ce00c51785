#include "Platform/SemanticColor.h"
#include "Settings/AppSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <limits>

using namespace Ravelsund;

namespace {

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        QDir(AppSettings::backupsFolder()).removeRecursively();
    }
    void TearDown() override
    {
        QSettings().clear();
        QDir(AppSettings::backupsFolder()).removeRecursively();
        AppSettings::applyAppearance(AppSettings::Appearance::system);
    }

    // A backup of one opening, made now.
    QString backup(const QString &site, const QString &opening)
    {
        const QString path = QDir(AppSettings::backupsFolder()).filePath(site + QLatin1Char('/') + opening);
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/src/content")));
        QFile file(path + QStringLiteral("/src/content/a.md"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alt\n");
        return path;
    }
    static QDateTime daysFromNow(double days)
    {
        return QDateTime::currentDateTimeUtc().addSecs(qint64(days * 86400));
    }
};

} // namespace

TEST_F(AppSettingsTest, PruningKeepsThirtyDaysUnlessToldOtherwise)
{
    const QString blog = backup(QStringLiteral("blog"), QStringLiteral("2026-12-01T10-00-00"));
    const QString hidden = backup(QStringLiteral("blog"), QStringLiteral(".versteckt"));
    const QString verein = backup(QStringLiteral("verein"), QStringLiteral("2026-12-02T10-00-00"));

    EXPECT_EQ(AppSettings::pruneBackups(std::nullopt, daysFromNow(29.9)), 0);
    EXPECT_TRUE(QFileInfo::exists(blog));

    QSettings().setValue(QStringLiteral("backups.keepDays"), 10);
    EXPECT_EQ(AppSettings::pruneBackups(std::nullopt, daysFromNow(9.9)), 0);
    EXPECT_EQ(AppSettings::pruneBackups(std::nullopt, daysFromNow(10.1)), 3) << "hidden items count as backups too";
    EXPECT_FALSE(QFileInfo::exists(blog));
    EXPECT_FALSE(QFileInfo::exists(hidden));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(verein).path())) << "an emptied site folder goes too";
    EXPECT_TRUE(QFileInfo::exists(AppSettings::backupsFolder()));

    QSettings().remove(QStringLiteral("backups.keepDays"));
    const QString again = backup(QStringLiteral("blog"), QStringLiteral("neu"));
    EXPECT_EQ(AppSettings::pruneBackups(std::nullopt, daysFromNow(30.1)), 1);
    EXPECT_FALSE(QFileInfo::exists(again));
}

TEST_F(AppSettingsTest, ZeroDaysOrNoFolderRemoveNothing)
{
    EXPECT_EQ(AppSettings::pruneBackups(), 0);
    EXPECT_FALSE(QFileInfo::exists(AppSettings::backupsFolder())) << "pruning creates nothing";

    const QString old = backup(QStringLiteral("blog"), QStringLiteral("alt"));
    QDir().mkpath(QDir(AppSettings::backupsFolder()).filePath(QStringLiteral("leer")));
    QSettings().setValue(QStringLiteral("backups.keepDays"), 0);
    EXPECT_EQ(AppSettings::pruneBackups(std::nullopt, daysFromNow(400)), 0);
    EXPECT_EQ(AppSettings::pruneBackups(-3, daysFromNow(400)), 0);
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(QDir(AppSettings::backupsFolder()).filePath(QStringLiteral("leer"))));

    EXPECT_EQ(AppSettings::pruneBackups(1), 0) << "a folder of only .DS_Store or nothing goes, uncounted";
    EXPECT_FALSE(QFileInfo::exists(QDir(AppSettings::backupsFolder()).filePath(QStringLiteral("leer"))));
}

TEST_F(AppSettingsTest, StoredValuesOfTheWrongTypeReadAsTheirDefaults)
{
    EXPECT_EQ(AppSettings::maxImagePixels(), 2400);
    EXPECT_TRUE(AppSettings::shouldOpenLastSite());
    QSettings settings;
    settings.setValue(QStringLiteral("media.maxPixels"), QStringLiteral("groß"));
    settings.setValue(QStringLiteral("openLastSite"), QStringLiteral("vielleicht"));
    EXPECT_EQ(AppSettings::maxImagePixels(), 2400);
    EXPECT_TRUE(AppSettings::shouldOpenLastSite());
    settings.setValue(QStringLiteral("media.maxPixels"), 0);
    settings.setValue(QStringLiteral("openLastSite"), false);
    EXPECT_EQ(AppSettings::maxImagePixels(), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(AppSettings::shouldOpenLastSite());
    settings.setValue(QStringLiteral("media.maxPixels"), 1600);
    EXPECT_EQ(AppSettings::maxImagePixels(), 1600);
}

TEST_F(AppSettingsTest, AppearanceSwitchesThePaletteAndUnknownValuesFollowTheSystem)
{
    EXPECT_EQ(AppSettings::appearanceFromString(QStringLiteral("dark")), AppSettings::Appearance::dark);
    EXPECT_EQ(AppSettings::appearanceFromString(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(AppSettings::title(AppSettings::Appearance::system), QStringLiteral("Wie das System"));

    AppSettings::applyAppearance(AppSettings::Appearance::dark);
    EXPECT_TRUE(SemanticColors::isDark(QApplication::palette()));
    QSettings().setValue(QStringLiteral("appearance"), QStringLiteral("sepia"));
    AppSettings::applyAppearance();
    EXPECT_FALSE(SemanticColors::isDark(QApplication::palette()));
}
