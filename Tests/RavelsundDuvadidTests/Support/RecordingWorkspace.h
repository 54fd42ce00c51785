/*
 * Puts itself in place of the shared workspace on construction and turns each request into an
 * entry in a public list that a test reads afterwards. Addresses and files first pass the checks
 * inherited from the base class, and a refused address leaves no entry.
 */
#pragma once

#include "Platform/Workspace.h"

#include <QStringList>
#include <QUrl>

// A workspace that records what the application asked of the desktop and
// applies the same rules as the desktop's, without opening anything.
// Installed for its lifetime.
class RecordingWorkspace final : public Ravelsund::Workspace
{
public:
    RecordingWorkspace() { Ravelsund::Workspace::setShared(this); }
    // Clears the shared pointer instead of restoring an earlier one, so two of these must not
    // overlap in lifetime.
    ~RecordingWorkspace() override { Ravelsund::Workspace::setShared(nullptr); }

    void revealFiles(const QStringList &paths) override { revealed << paths; }
    bool openURL(const QUrl &url) override
    {
        if (!isBrowserAddress(url))
            return false;
        openedURLs << url;
        return true;
    }
    bool openURLWith(const QUrl &url, const QStringList &command) override
    {
        if (!isBrowserAddress(url))
            return false;
        // Keeps the command alone; the address is not recorded.
        openedWith << command;
        return true;
    }
    bool openMailAddress(const QUrl &url) override
    {
        if (!isMailAddress(url))
            return false;
        openedURLs << url;
        return true;
    }
    bool openFile(const QString &path) override
    {
        if (!mayOpenInDefaultApplication(path)) {
            // A refused file counts as revealed, yet the answer is still false.
            revealed << QStringList{path};
            return false;
        }
        openedFiles << path;
        return true;
    }
    QString moveToTrash(const QString &path) override
    {
        // Recorded before the answer, so a failing move shows up here too.
        trashed << path;
        return trashFailure;
    }

    QList<QStringList> revealed;
    QList<QUrl> openedURLs;
    QList<QStringList> openedWith;
    QStringList openedFiles;
    QStringList trashed;
    QString trashFailure; // what moveToTrash answers
};
