#pragma once

#include "Foundation/WriteEqual.h"
#include "Media/MediaLibrary.h"
#include "Model/Media/MediaItem.h"
#include "Model/SitePart.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Ravelsund {

class SiteModel;

// The media of the site a window has open: the library's scan with the
// entries that use each file, the selection in the library, the files beside
// the selected entry, and copying files into the site. Its values belong to
// the open site and go with it (OpenSite); the window's model owns this
// object, and the media views take it from there (SiteModel::media()).
class SiteMedia : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteMedia(SiteModel &model);
    ~SiteMedia() override;

    using MediaFiles = std::vector<MediaLibrary::File>;
    using MediaTable = std::map<QString, QStringList>;

    // Every media file of the site as the last scan found it.
    const MediaFiles &mediaFiles() const;
    void setMediaFiles(MediaFiles value);
    // Media path to the entries that use the file.
    const MediaTable &mediaUsage() const;
    void setMediaUsage(MediaTable value);
    // Media path to the alternative texts entries give the file.
    const MediaTable &mediaAlts() const;
    void setMediaAlts(MediaTable value);
    // Entry path to the entry's title.
    const std::map<QString, QString> &mediaEntryTitles() const;
    void setMediaEntryTitles(std::map<QString, QString> value);
    // The file selected in the media library.
    const std::optional<QString> &selectedMedia() const;
    void setSelectedMedia(std::optional<QString> value);
    // The files beside the selected entry (refreshEntryMedia() only).
    const std::vector<MediaItem> &entryMedia() const;
    void setEntryMedia(std::vector<MediaItem> value);

    // Extensions (lower case) that never count as media beside an entry.
    static const QSet<QString> &nonMediaExtensions();
    // Files can be placed for the selected entry: an entry is selected, the
    // sidebar shows a collection or one of its folders, and the entry is
    // neither inside a shared data file, nor in the trash, nor TOML.
    bool canImportMedia() const;
    // Lists the regular files beside the selected entry (hidden files and
    // non-media extensions left out) into entryMedia.
    void refreshEntryMedia();
    // The existing public files the selected entry refers to by address, in
    // the order of their first reference.
    std::vector<MediaItem> publicMediaUsed() const;
    // Where a site path lies on disk; nothing when nothing is there.
    std::optional<QString> mediaURL(const QString &path) const;
    // How the selected entry refers to a site media path (a public file by
    // its address under the base path, else relative to the entry's
    // folder); nothing without a selected entry or for an entry inside a
    // shared data file.
    std::optional<QString> mediaReference(const QString &mediaPath) const;
    // The texts the media search looks at: the path, its alternative texts,
    // and the titles (else paths) of the entries that use it.
    QStringList mediaSearchFields(const QString &path) const;
    // The folder an upload goes into while the library shows `open`.
    QString mediaUploadFolder(const QString &open) const;
    // The site paths of the files the selected entry refers to, unsaved
    // edits included: relative links of the body and relative file names
    // among the draft's strings.
    QSet<QString> usedMediaPaths() const;
    // The absolute path of the file a field's relative link names, when it
    // exists inside the site.
    std::optional<QString> mediaFile(const QString &value) const;

    // Copies the files beside the selected entry (or into the configured
    // import folder) and gives the references the entry writes for them, as
    // seen from the entry selected when the call began. The Git refresh and
    // the rescan run afterwards as work of their own. Failures go to
    // errorMessage, one line per file.
    QCoro::Task<QStringList> importMedia(QStringList files);
    // Copies the media among the files into the upload folder for `open`;
    // gives their site paths.
    QCoro::Task<QStringList> uploadMedia(QStringList files, QString openFolder);

    // What one copy into the site did: the written site paths, their display
    // notes, and one line per file that failed.
    struct CopyResult
    {
        QStringList paths;
        QStringList notes;
        QStringList failures;
    };
    // The copying itself, usable from any thread: each file prepared (its
    // image limit read per file), named freely against the folder's present
    // names, and written create-only into `dir`, which must stay inside the
    // site (no link leading out).
    static CopyResult copyFiles(const QString &root, const QStringList &files, const QString &dir,
                                const std::function<qint64()> &maxPixels);

signals:
    void mediaFilesChanged();
    void mediaUsageChanged();
    void mediaAltsChanged();
    void mediaEntryTitlesChanged();
    void selectedMediaChanged();
    void entryMediaChanged();

private:
    QCoro::Task<CopyResult> copyIntoSite(QStringList files, QString dir);
    // After media were copied in: the Git state refreshed (in a Git working
    // copy), then with rescan the media scanned again and the entry
    // validated.
    QCoro::Task<> afterMediaCopy(bool rescan);
    // The Git refresh after the application wrote files; the Git side of the
    // window provides it, until then nothing happens here.
    QCoro::Task<> refreshGitAfterMediaCopy();
    // The media scan of the site with the project's exclusions.
    QCoro::Task<> rescanMedia();
    QString siteBase() const;
    // The sorted names of the items in a folder of the site ("" for the top).
    QStringList siteFiles(const QString &folder) const;

    template <class T> void writeEqual(T &slot, T value, void (SiteMedia::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
