#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace Ravelsund {

// The state of a site's files before the assistant first works on them in a
// conversation: the whole content of every text file up to 2,000,000 bytes,
// size and date of every other file. Lists what the assistant created,
// changed and deleted since, and puts confirmed changes back.
class ContentSnapshot
{
public:
    // What is kept of one file: its bytes (text), or its size and date.
    struct Stored
    {
        std::optional<QByteArray> text;
        qint64 size = 0;
        QDateTime modified;

        bool isText() const { return text.has_value(); }
        friend bool operator==(const Stored &a, const Stored &b);
    };

    struct Changes
    {
        QStringList created;
        QStringList modified;
        QStringList deleted;
        QStringList unrestorable; // modified or deleted files whose content was not kept

        bool isEmpty() const { return created.isEmpty() && modified.isEmpty() && deleted.isEmpty(); }
        // created, modified and deleted in one ascending list
        QStringList all() const;

        friend bool operator==(const Changes &, const Changes &) = default;
    };

    // Folder names the walk never enters, at any depth.
    static const QSet<QString> &skippedFolders();

    // Records the files below folder (site-relative, empty for the whole
    // site) of the site folder root. Never fails: an unreadable folder gives
    // a snapshot without files.
    static ContentSnapshot capture(const QString &root, const QString &folder);

    // Keys (site-relative paths) to what is kept of each file below folder;
    // hidden files count, the skipped folders and links do not.
    static std::map<QString, Stored> scan(const QString &root, const QString &folder, bool keepText);

    // The differences between the files now and the record.
    Changes changes() const;

    // Puts back the confirmed keys among the current differences: created
    // files go to the trash (and folders left empty by them are removed),
    // changed and deleted texts are written back. Differences not confirmed
    // stay as they are. Returns the confirmed keys that could not be put
    // back. Throws FileError at the first failing step.
    QStringList restore(const QStringList &confirmed) const;

    // Takes the current state of these files as their recorded state: the
    // application's own saves are then neither reported nor undone.
    void adopt(const QStringList &keys);

    // The recorded bytes of a text file, when the record holds them.
    std::optional<QByteArray> storedText(const QString &key) const;

    const QString &root() const { return m_root; }
    const QString &folder() const { return m_folder; }
    const std::map<QString, Stored> &files() const { return m_files; }

private:
    ContentSnapshot(QString root, QString folder, std::map<QString, Stored> files)
        : m_root(std::move(root)), m_folder(std::move(folder)), m_files(std::move(files))
    {}

    QString m_root;
    QString m_folder;
    std::map<QString, Stored> m_files;
};

} // namespace Ravelsund
