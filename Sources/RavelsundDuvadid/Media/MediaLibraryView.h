#pragma once

#include "Media/MediaLibrary.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace Ravelsund {

class ContentUnavailableView;
class MediaTileDelegate;
class MediaTileModel;
class SiteModel;

// The browser of every media file of the site: search, filter and the add
// button on top, the path bar of the folder shown, a grid of folder and file
// tiles (or an empty state), and in pick mode a bar with the chosen file's
// reference and the buttons to cancel or insert. Files dropped on the view
// or chosen with "Hinzufügen …" are copied in through the model's upload.
class MediaLibraryView : public QWidget
{
    Q_OBJECT

public:
    enum class Purpose { Browse, Pick };
    enum class Filter { All, Unused };
    using PickAction = std::function<void(const QString &path)>;

    MediaLibraryView(SiteModel *model, Purpose purpose, PickAction onPick = {}, QWidget *parent = nullptr);
    ~MediaLibraryView() override;

    Purpose purpose() const { return m_purpose; }
    const QString &search() const { return m_search; }
    void setSearch(const QString &text);
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder);
    const std::optional<QString> &picked() const { return m_picked; }
    bool isDropTargeted() const { return m_dropTargeted; }

    // The files shown as tiles and the folder tiles, for the view state.
    std::vector<MediaLibrary::File> files() const;
    std::vector<MediaLibrary::Subfolder> folderTiles() const;
    bool isFlat() const;
    bool isUsed(const QString &path) const;

    // Single and double click on a tile of a path (a folder tile: opens it).
    void clickTile(const QString &path);
    void doubleClickTile(const QString &path);
    // Copies files in through the model's upload, then shows and selects
    // the first new one.
    void upload(const QStringList &files);
    // The text shown in the pick bar.
    QString pickBarText() const;
    // The tooltip of a file tile.
    QString tileToolTip(const QString &path) const;

    QLineEdit *searchField() const { return m_searchField; }
    QComboBox *filterPicker() const { return m_filterPicker; }
    QPushButton *addButton() const { return m_add; }
    QWidget *pathBar() const { return m_pathBar; }
    QListView *grid() const { return m_grid; }
    MediaTileModel *tiles() const { return m_tiles; }
    ContentUnavailableView *emptyState() const { return m_empty; }
    QWidget *dropOverlay() const { return m_overlay; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *insertButton() const { return m_insert; }
    QLabel *pickLabel() const { return m_pickLabel; }
    // The buttons of the path bar, in order ("Medien" first).
    QList<QPushButton *> pathButtons() const;
    class QMenu *contextMenu(const QString &path, QWidget *parent);

signals:
    // "Abbrechen" (or Escape) in pick mode: the host closes the sheet.
    void cancelled();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildPathBar();
    void updatePickBar();
    void updateSelection();
    void updateGridSize();
    void mediaFilesChanged();
    void setDropTargeted(bool targeted);
    void openEntryFolder();
    void chooseFiles();
    // Indices into the model's media files of the files shown.
    std::vector<size_t> shownIndices() const;
    // The folded search texts; made beside the window once the media state
    // is known, so the first keystroke finds them ready.
    void prepareSearchTexts() const;
    const std::vector<QString> &searchTexts() const;
    void mediaStateChanged();
    QString uploadFolder() const;
    static QCoro::Task<> runUpload(QPointer<MediaLibraryView> self, SiteModel *model, QStringList files, QString open);

    SiteModel *m_model;
    Purpose m_purpose;
    PickAction m_onPick;
    QString m_search;
    Filter m_filter = Filter::All;
    std::optional<QString> m_picked;
    QString m_folder;
    bool m_dropTargeted = false;
    bool m_appeared = false;

    QLineEdit *m_searchField;
    QComboBox *m_filterPicker;
    QPushButton *m_add;
    QWidget *m_pathBar;
    QHBoxLayout *m_pathRow;
    QHBoxLayout *m_topRow;
    QHBoxLayout *m_secondRow;
    QStackedWidget *m_content;
    QListView *m_grid;
    MediaTileModel *m_tiles;
    MediaTileDelegate *m_delegate;
    ContentUnavailableView *m_empty;
    QWidget *m_pickBar = nullptr;
    QLabel *m_pickLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_insert = nullptr;
    QWidget *m_overlay;

    // The folded search texts of mediaFiles, in order, made beside the
    // window after the media state changed.
    mutable std::vector<QString> m_searchTexts;
    mutable bool m_searchTextsValid = false;
    mutable std::optional<QFuture<std::vector<QString>>> m_searchTextsMaking;
    // The last search's words and matches: a search that only adds to its
    // words looks among those matches alone.
    mutable QStringList m_lastWords;
    mutable std::vector<size_t> m_lastMatches;
    // The folder the path bar shows.
    std::optional<QString> m_pathBarFolder;
};

} // namespace Ravelsund
