/*
 * Keeps a window's view state and announces its changes. Each setter compares first, stores the
 * new value and only then emits its signal, so listeners already read the new state and setting an
 * equal value stays silent.
 */
#include "Window/WindowViewState.h"

namespace Ravelsund {

namespace {

// Returns whether the slot changed, which tells the setter whether to emit.
template <class T> bool assign(T &slot, T value)
{
    if (slot == value)
        return false;
    slot = std::move(value);
    return true;
}

} // namespace

void WindowViewState::setShowNewEntry(bool value)
{
    if (assign(m_showNewEntry, value))
        emit showNewEntryChanged();
}

void WindowViewState::setShowNewCollection(bool value)
{
    if (assign(m_showNewCollection, value))
        emit showNewCollectionChanged();
}

void WindowViewState::setShowClaude(bool value)
{
    if (assign(m_showClaude, value))
        emit showClaudeChanged();
}

void WindowViewState::setNewEntryFolder(QString value)
{
    if (assign(m_newEntryFolder, std::move(value)))
        emit newEntryFolderChanged();
}

void WindowViewState::setNewFileFolder(std::optional<QString> value)
{
    // No value and an empty path differ here: going from nullopt to an empty string counts as a
    // change and emits.
    if (assign(m_newFileFolder, std::move(value)))
        emit newFileFolderChanged();
}

void WindowViewState::setRenamePath(std::optional<QString> value)
{
    if (assign(m_renamePath, std::move(value)))
        emit renamePathChanged();
}

void WindowViewState::setDeletePath(std::optional<QString> value)
{
    if (assign(m_deletePath, std::move(value)))
        emit deletePathChanged();
}

void WindowViewState::setCanPresent(Sheet sheet, bool available)
{
    if (available == canPresent(sheet))
        return;
    // The set holds the sheets as ints; being absent from it means not available.
    if (available)
        m_presentable.insert(int(sheet));
    else
        m_presentable.remove(int(sheet));
    emit presentableChanged();
}

QString WindowViewState::unavailableReason()
{
    return tr("Kommt mit einer späteren Version");
}

} // namespace Ravelsund
