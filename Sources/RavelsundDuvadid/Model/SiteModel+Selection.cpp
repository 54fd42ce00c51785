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

namespace {

// The values, the body and the whole text of the selected entry.
struct Loaded
{
    QString text;
    JSONValue::Object data;
    QString body;
};

} // namespace

QCoro::Task<> SiteModel::loadSelectedEntry()
{
    // The media beside the entry come first, also when none is selected.
    refreshEntryMedia();
    const std::optional<QString> id = m_selectedEntry;
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (!id || !engine)
        co_return;
    beginLoadingIndicator();

    std::optional<Loaded> loaded;
    QString failure;
    try {
        Loaded result;
        const QString absolute = fileURL(*id);
        QFile file(absolute);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(tr("%1 lässt sich nicht lesen: %2").arg(absolute, file.errorString()));
        const std::optional<QString> text = SiteFiles::decodeUtf8(file.readAll());
        if (!text)
            throw Error(tr("%1 ist kein gültiger UTF-8-Text").arg(absolute));
        result.text = *text;

        const EntryPath path = splitEntryPath(*id);
        if (path.id) {
            const DataFile data = co_await engine->dataFile(result.text, *DataFile::formatOfPath(path.file));
            const auto entry = std::find_if(data.entries.begin(), data.entries.end(),
                                            [&](const DataFile::Entry &e) { return e.id == *path.id; });
            if (entry == data.entries.end())
                throw Error(tr("Eintrag „%1“ steht nicht mehr in der Datei").arg(*path.id));
            if (const JSONValue::Object *object = entry->data.objectValue())
                result.data = *object;
        } else if (const std::optional<EntryReader::Reading> listed = EntryReader::kept({*id, absolute}, result.text)) {
            // The lists read this very text a moment ago.
            if (const JSONValue::Object *object = listed->data.objectValue())
                result.data = *object;
            result.body = listed->body;
        } else if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(*id)) {
            result.data = co_await engine->readDocument(result.text, *format);
        } else {
            const JSONValue data = co_await engine->data(result.text);
            if (const JSONValue::Object *object = data.objectValue())
                result.data = *object;
            result.body = co_await engine->body(result.text);
        }
        loaded = std::move(result);
    } catch (const Error &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }

    // Results belong to the entry they were read for.
    if (m_selectedEntry == id) {
        if (loaded) {
            setLoadedText(loaded->text);
            setLoadedData(loaded->data);
            setLoadedBody(loaded->body);
            setBody(m_loadedBody);
            setSelectedNode(m_pendingNode);
            if (m_pendingNode)
                setPendingNode(std::nullopt);
            m_draftGeneration = m_selectionGeneration;
            setDraft(m_loadedData);
        } else {
            setErrorMessage(*id + QStringLiteral(": ") + failure);
        }
    }
    if (loaded && m_selectedEntry == id) {
        try {
            co_await refreshMenuPlacements();
        } catch (...) {
            // Menus that cannot be read are left out of the placements.
        }
    }
    endLoadingIndicator();
}

void SiteModel::loadSelectedFile()
{
    setFileIsBinary(false);
    if (!m_selectedFile || !m_root) {
        setLoadedFileText(QString());
        setFileText(QString());
        return;
    }
    const std::optional<QString> text = SiteFiles::readInside(*m_root, *m_selectedFile);
    if (!text) {
        setFileIsBinary(true);
        setLoadedFileText(QString());
        setFileText(QString());
        return;
    }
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
