#pragma once

#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Ravelsund::Testing {

// A copy of a fixture site with its committed schemas, in a folder named
// after the site, and a fresh model to open it with.
class SiteFixture : public ::testing::Test
{
protected:
    QString copySite(const QString &name, bool withSchemas = true)
    {
        const QString target = QDir(m_folder.path()).filePath(name);
        QDir().mkpath(target);
        QString reason;
        if (!copyFixtureSite(name, target, false, &reason))
            ADD_FAILURE() << reason.toStdString();
        if (withSchemas) {
            const QDir schemas(fixtureSitePath(name) + "/.astro/collections");
            QDir().mkpath(target + "/.astro/collections");
            for (const QString &file : schemas.entryList(QDir::Files))
                QFile::copy(schemas.filePath(file), target + "/.astro/collections/" + file);
        }
        return target;
    }

    // Made as the window makes it; returned once it knows the GitHub logins
    // of the keychain.
    std::shared_ptr<SiteModel> makeModel()
    {
        std::shared_ptr<SiteModel> model = SiteModel::create();
        awaitTask(model->git()->gitHubAccountsRead());
        return model;
    }

    void openSite(SiteModel &model, const QString &folder)
    {
        awaitTask(model.siteOpening()->open(folder));
        ASSERT_FALSE(model.errorMessage()) << model.errorMessage()->toStdString();
        ASSERT_EQ(model.root(), folder);
    }

    // The titles of a collection's list, in order.
    static QStringList titles(const SiteModel &model, const QString &collection)
    {
        QStringList result;
        const auto list = model.entries().find(collection);
        if (list != model.entries().end()) {
            for (const EntryRef &entry : list->second)
                result << entry.title;
        }
        return result;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Settings of this test alone: test programs run side by side.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath("settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.filePath("settings"));
        QSettings().clear();
    }

    void TearDown() override
    {
        // Work the models launched and nobody awaits (a validation, the
        // saving warm-up) ends before the test's objects go, so none is
        // left suspended with its model and engine when the program ends.
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
        EXPECT_EQ(SiteModel::runningTasks(), 0) << "launched work still runs after ten seconds";
    }

    QTemporaryDir m_folder;
};

} // namespace Ravelsund::Testing
