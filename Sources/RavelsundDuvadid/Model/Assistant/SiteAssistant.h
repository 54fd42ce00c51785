#pragma once


#include "Foundation/WriteEqual.h"
#include "Model/SitePart.h"
#include <QCoroTask>
#include <QObject>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace Ravelsund {

class SiteModel;
class ClaudeSession;

// The assistant of a window: its conversation with the agent, the tasks given
// on a collection or the whole site with their attachments, and putting back
// what a conversation changed. The window's model owns it and coordinates it
// with the open document (unsaved edits are saved first, changed files are
// adopted); the assistant panel takes it from the model (SiteModel::assistant()).
class SiteAssistant : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteAssistant(SiteModel &model);
    ~SiteAssistant() override;

    // The window's conversation with the assistant.
    ClaudeSession *claude() const { return m_claude; }
    // Why no task can be given now, in German; nothing when one can.
    std::optional<QString> claudeUnavailableReason(const std::optional<QString> &collection, bool siteWide) const;
    // One task on a collection (or, without one, the whole site) with the
    // attached files. Saves pending edits first; afterwards the site is read
    // again, the entry the run wrote selected, the attachments placed beside
    // it and the schemas refreshed when needed. False when nothing was sent
    // (the reason is shown), so the caller can give the prompt back.
    QCoro::Task<bool> askClaude(QString prompt, std::optional<QString> collection, QString model,
                                QStringList attachments);
    // Puts back the confirmed paths of the conversation's changes and
    // forgets the conversation.
    QCoro::Task<> discardClaude(QStringList confirmed);

    // Attachments copied into a private staging folder.
    struct StagedAttachments
    {
        struct File
        {
            QString name;
            QByteArray data;
        };
        QString folder;
        std::vector<File> files;
    };
    // Prepares and copies the files; nothing for no files. Throws FileError
    // at the first file that cannot be read or written (the folder is then
    // removed again).
    static std::optional<StagedAttachments> stageAttachments(const QStringList &files);
    // Runs a change of site files and takes what it changed into the
    // conversation's snapshot; once another site opened meanwhile, the
    // change does not run.
    QCoro::Task<> adoptingChanges(std::function<void()> change);

private:
    QCoro::Task<> syncSchemasAfterClaude();
    // After a run or a discard changed files: the site read again (a failure
    // leaves the lists as they are) and the project tree refreshed.
    QCoro::Task<> reloadAfterRun();

    ClaudeSession *m_claude = nullptr;

    template <class T> void writeEqual(T &slot, T value, void (SiteAssistant::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
