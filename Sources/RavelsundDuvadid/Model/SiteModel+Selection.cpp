/*
 * Reads the selected project file into the editor's texts and scans the project tree, emptying
 * either when there is no root.
 */
#include "Model/SiteModel.h"

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/EntryReader.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/Error.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/GitIgnore.h"

#include <QCoreApplication>
#include <QFile>

namespace Ravelsund {

void SiteModel::loadSelectedFile()
{
    // Cleared first, so the flag of an earlier binary file does not outlast it.
    setFileIsBinary(false);
    if (!m_selectedFile || !m_root) {
        setLoadedFileText(QString());
        setFileText(QString());
        return;
    }
    const std::optional<QString> text = SiteFiles::readInside(*m_root, *m_selectedFile);
    // Whatever yields no text counts as binary.
    if (!text) {
        setFileIsBinary(true);
        setLoadedFileText(QString());
        setFileText(QString());
        return;
    }
    // Both texts get the same value: a difference between them marks an edit.
    setLoadedFileText(*text);
    setFileText(*text);
}

void SiteModel::refreshProjectTree()
{
    if (!m_root) {
        setProjectTree(std::nullopt);
        return;
    }
    setProjectTree(scanProjectTree(*m_root));
}

ProjectFiles::Folder SiteModel::scanProjectTree(const QString &root)
{
    return ProjectFiles::scan({root}, GitIgnore::fromSiteRoot(root));
}

} // namespace Ravelsund
