#include "Foundation/DesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// A home without a data folder, and a working folder of its own, for as long
// as the object lives.
class FreshHome
{
public:
    FreshHome() : m_oldHome(qgetenv("HOME")), m_oldWorking(QDir::currentPath())
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QDir::setCurrent(m_working.path());
    }
    ~FreshHome()
    {
        QDir::setCurrent(m_oldWorking);
        qputenv("HOME", m_oldHome);
    }
    QString working() const { return m_working.path(); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_working;
    QByteArray m_oldHome;
    QString m_oldWorking;
};

} // namespace

// Qt trashes into the working folder when the data folder that holds the
// home trash is missing; a file and a folder go to the home trash all the
// same, and the working folder stays as it was.
TEST(DesktopTrash, TheHomeTrashIsMadeRatherThanTheWorkingFolderTaken)
{
    QTemporaryDir site;
    QFile(site.filePath("alt.md")).open(QIODevice::WriteOnly);
    QDir(site.path()).mkpath("ordner/innen");
    FreshHome home;
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(trash).path()));

    for (const char *name : {"alt.md", "ordner"}) {
        SCOPED_TRACE(name);
        QFile item(site.filePath(name));
        EXPECT_TRUE(DesktopTrash::moveToTrash(item)) << item.errorString().toStdString();
        EXPECT_FALSE(QFileInfo::exists(site.filePath(name)));
        EXPECT_TRUE(QFileInfo::exists(trash + "/files/" + name));
        EXPECT_TRUE(QFileInfo::exists(trash + "/info/" + name + ".trashinfo"));
    }
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/ordner/innen"));
    EXPECT_TRUE(QDir(home.working()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
