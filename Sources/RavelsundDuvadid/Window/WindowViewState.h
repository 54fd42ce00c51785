#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Ravelsund {

// The view state of one site window that rows, buttons and context menus
// write instead of presenting sheets themselves: the window presents the
// new-entry, new-file, rename and delete sheets while their value is set,
// and sets it back when the sheet closes.
class WindowViewState : public QObject
{
    Q_OBJECT
public:
    // The sheets these values drive.
    enum class Sheet { NewEntry, NewFile, Rename, Delete };

    using QObject::QObject;

    bool showNewEntry() const { return m_showNewEntry; }
    void setShowNewEntry(bool value);
    // The folder inside the collection the new-entry sheet starts in.
    const QString &newEntryFolder() const { return m_newEntryFolder; }
    void setNewEntryFolder(QString value);
    // The project folder of a new file; set, the new-file sheet is shown.
    const std::optional<QString> &newFileFolder() const { return m_newFileFolder; }
    void setNewFileFolder(std::optional<QString> value);
    // The project item being renamed.
    const std::optional<QString> &renamePath() const { return m_renamePath; }
    void setRenamePath(std::optional<QString> value);
    // The project item whose deletion is being confirmed.
    const std::optional<QString> &deletePath() const { return m_deletePath; }
    void setDeletePath(std::optional<QString> value);

    // The new-collection sheet is shown.
    bool showNewCollection() const { return m_showNewCollection; }
    void setShowNewCollection(bool value);

    // ---- The assistant panel ----
    // The assistant panel is requested; the inspector then shows it.
    bool showClaude() const { return m_showClaude; }
    void setShowClaude(bool value);
    // ---- end of the assistant panel ----

    // Whether the window has the sheet to present; the control that would
    // open a sheet the window does not have yet stays disabled and says why.
    bool canPresent(Sheet sheet) const { return m_presentable.contains(int(sheet)); }
    void setCanPresent(Sheet sheet, bool available);
    // The help text of a control whose sheet is missing.
    static QString unavailableReason();

signals:
    void showNewEntryChanged();
    void newEntryFolderChanged();
    void newFileFolderChanged();
    void renamePathChanged();
    void deletePathChanged();
    void presentableChanged();
    void showNewCollectionChanged();
    void showClaudeChanged();

private:
    bool m_showNewEntry = false;
    bool m_showNewCollection = false;
    bool m_showClaude = false;
    QString m_newEntryFolder;
    std::optional<QString> m_newFileFolder;
    std::optional<QString> m_renamePath;
    std::optional<QString> m_deletePath;
    QSet<int> m_presentable;
};

} // namespace Ravelsund
