/*
 * Shows the site's media as a grid of folder and file tiles, with a search, an unused filter, a
 * path bar and uploads by dialog or drop. m_search, m_filter and m_folder decide what is listed,
 * and a change to them ends in refresh(), which takes the tiles from folderTiles() and
 * shownIndices() and picks the grid or the empty page. Searches run on folded texts that a worker
 * prepares and that are kept until the media state changes. In Pick mode a click fills m_picked
 * and m_onPick receives the choice; otherwise a click sets the model's selected media.
 */
#include "Media/MediaLibraryView.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Media/MediaTileDelegate.h"
#include "Media/MediaTileModel.h"
#include "Media/ThumbnailCache.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "ProjectModel/EntrySearch.h"
#include "Platform/ContentUnavailableView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

namespace Ravelsund {

namespace {

// Lies over the whole view while files are dragged over it.
class DropOverlay : public QWidget
{
public:
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mediaDropOverlay"));
        // The overlay covers the view, so it must let the mouse through to what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = SemanticColors::color(SemanticColor::tint, palette());
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        QColor wash = accent;
        wash.setAlphaF(0.08);
        painter.fillRect(box, wash);
        QPen pen(accent, 3);
        // Dash lengths count in pen widths: 8/3 of a 3 px pen gives dashes and gaps of 8 px.
        pen.setDashPattern({8.0 / 3, 8.0 / 3});
        painter.setPen(pen);
        // Half the pen width is taken off each side, so the stroke stays inside the tinted box.
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);

        QFont font = painter.font();
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int iconSide = 16;
        // The text gets the box width less 58 px for icon, gap, padding and some air, but at least
        // 40. In a box 400 wide that is 342 at most, which makes a pill of 384 with 8 px free on
        // each side.
        const int textWidth = std::max(40, std::min(metrics.horizontalAdvance(m_text), int(box.width()) - 16 - 16 - 6 - 20));
        const QSizeF capsule(textWidth + iconSide + 6 + 20, metrics.height() + 20);
        const QRectF pill(box.center().x() - capsule.width() / 2, box.center().y() - capsule.height() / 2,
                          capsule.width(), capsule.height());
        painter.setPen(SemanticColors::color(SemanticColor::separator, palette()));
        painter.setBrush(SemanticColors::color(SemanticColor::cardBackground, palette()));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const QRect icon(int(pill.left() + 10), int(pill.center().y() - iconSide / 2.0), iconSide, iconSide);
        SymbolIcon::icon(QStringLiteral("square.and.arrow.down"), palette().color(QPalette::WindowText))
            .paint(&painter, icon);
        painter.setPen(palette().color(QPalette::WindowText));
        // QRect::right() is the last pixel inside, one less than the edge, so adding 7 leaves the
        // 6 px gap: an icon from 100 to 115 puts the text at 122.
        const QRectF textBox(icon.right() + 7, pill.top(), textWidth, pill.height());
        // Eliding in the middle keeps both the start of the sentence and the end of the folder
        // path.
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(m_text, Qt::ElideMiddle, textWidth));
    }

private:
    QString m_text;
};

// Missing data, no URLs or only remote ones all give an empty list, which the drag handlers take
// as a refusal. Whether the files exist is not checked here.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Whether every word of before lies inside a word of now: then whatever
// matches now matched before.
bool narrows(const QStringList &before, const QStringList &now)
{
    // "ber" followed by "berg see" narrows; "berg" followed by "ber" does not. An empty list
    // before would count as narrowed, so the caller rules that out itself.
    return std::all_of(before.begin(), before.end(), [&](const QString &old) {
        return std::any_of(now.begin(), now.end(), [&](const QString &word) { return word.contains(old); });
    });
}

} // namespace

// The model must outlive the view. The pick action may be empty and is tested before each call.
MediaLibraryView::MediaLibraryView(SiteModel *model, Purpose purpose, PickAction onPick, QWidget *parent)
    : QWidget(parent), m_model(model), m_purpose(purpose), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("mediaLibrary"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top row.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(8);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("mediaSearch"));
    m_searchField->setPlaceholderText(tr("Medien durchsuchen"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setToolTip(
        tr("Durchsucht alle Medien: Dateiname, Pfad, Alt-Texte und die Titel der Einträge, die sie verwenden"));
    m_searchField->addAction(SymbolIcon::icon(QStringLiteral("magnifyingglass"), m_searchField),
                             QLineEdit::LeadingPosition);
    m_filterPicker = new QComboBox(this);
    m_filterPicker->setObjectName(QStringLiteral("mediaFilter"));
    m_filterPicker->setAccessibleName(tr("Zeigen"));
    m_filterPicker->addItem(tr("Alle"));
    m_filterPicker->addItem(tr("Nicht verwendet"));
    m_filterPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_add = new QPushButton(SymbolIcon::icon(QStringLiteral("plus"), nullptr), tr("Hinzufügen …"), this);
    m_add->setIcon(SymbolIcon::icon(QStringLiteral("plus"), m_add));
    m_add->setObjectName(QStringLiteral("mediaAdd"));
    m_add->setAutoDefault(false);
    m_add->setAccessibleName(tr("Hinzufügen …"));
    m_searchField->setMinimumWidth(80);
    // The filter keeps the width of its longest choice.
    m_filterPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addWidget(m_searchField, 1);
    top->addWidget(m_filterPicker);
    top->addWidget(m_add);
    layout->addLayout(top);
    m_topRow = top;
    // In a narrow column the filter and the add button move to a second row,
    // so the search field keeps the whole width (see resizeEvent).
    m_secondRow = new QHBoxLayout;
    m_secondRow->setContentsMargins(0, 0, 0, 0);
    m_secondRow->setSpacing(8);
    layout->addLayout(m_secondRow);

    // The path bar.
    auto *pathScroll = new QScrollArea(this);
    pathScroll->setFrameShape(QFrame::NoFrame);
    pathScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pathScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pathScroll->setWidgetResizable(true);
    m_pathBar = pathScroll;
    m_pathBar->setObjectName(QStringLiteral("mediaPathBar"));
    m_pathBar->setAccessibleName(tr("Ordner"));
    auto *pathContent = new QWidget(pathScroll);
    m_pathRow = new QHBoxLayout(pathContent);
    m_pathRow->setContentsMargins(10, 0, 10, 8);
    m_pathRow->setSpacing(4);
    pathScroll->setWidget(pathContent);
    // The folder shown stays in sight at the end of the bar, whatever the
    // column's width.
    connect(pathScroll->horizontalScrollBar(), &QScrollBar::rangeChanged, pathScroll,
            [pathScroll](int, int maximum) { pathScroll->horizontalScrollBar()->setValue(maximum); });
    layout->addWidget(m_pathBar);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, dividerPalette));
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);

    // The grid or the empty state.
    m_content = new QStackedWidget(this);
    m_tiles = new MediaTileModel(m_model, this);
    m_delegate = new MediaTileDelegate(QSize(100, 75), 0.6, this);
    m_grid = new QListView(m_content);
    m_grid->setObjectName(QStringLiteral("mediaGrid"));
    m_grid->setModel(m_tiles);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    // The view may then measure one tile for all, so the delegate has to give folders and files
    // the same size.
    m_grid->setUniformItemSizes(true);
    m_grid->setWrapping(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off; the tile model marks the chosen tile through setSelected(),
    // which also works when the choice comes from elsewhere.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->verticalScrollBar()->setSingleStep(24);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setMouseTracking(true);
    // The grid and its viewport refuse drops so that drags over them reach this widget, which
    // handles them for the whole view.
    m_grid->setAcceptDrops(false);
    m_grid->viewport()->setAcceptDrops(false);
    // The columns depend on the viewport's width, which can change without a resize of this
    // widget, for instance when a scroll bar appears.
    m_grid->viewport()->installEventFilter(this);
    m_empty = new ContentUnavailableView(m_content);
    m_content->addWidget(m_grid);
    m_content->addWidget(m_empty);
    layout->addWidget(m_content, 1);

    // The bar is built in Pick mode only, and updatePickBar() tests m_pickBar for that reason.
    if (m_purpose == Purpose::Pick) {
        auto *pickDivider = new QFrame(this);
        pickDivider->setFrameShape(QFrame::HLine);
        pickDivider->setFixedHeight(1);
        pickDivider->setPalette(dividerPalette);
        layout->addWidget(pickDivider);
        m_pickBar = new QWidget(this);
        m_pickBar->setObjectName(QStringLiteral("mediaPickBar"));
        auto *bar = new QHBoxLayout(m_pickBar);
        bar->setContentsMargins(10, 10, 10, 10);
        m_pickLabel = new QLabel(m_pickBar);
        m_pickLabel->setObjectName(QStringLiteral("mediaPickReference"));
        QFont caption = m_pickLabel->font();
        caption.setPixelSize(12);
        m_pickLabel->setFont(caption);
        QPalette secondary = m_pickLabel->palette();
        secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, secondary));
        m_pickLabel->setPalette(secondary);
        // An ignored width hint keeps a long reference from widening the column; the label takes
        // the room left over and the text is elided to it.
        m_pickLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_cancel = new QPushButton(tr("Abbrechen"), m_pickBar);
        m_cancel->setAutoDefault(false);
        m_insert = new QPushButton(tr("Einfügen"), m_pickBar);
        m_insert->setDefault(true);
        bar->addWidget(m_pickLabel, 1);
        bar->addWidget(m_cancel);
        bar->addWidget(m_insert);
        layout->addWidget(m_pickBar);
        connect(m_cancel, &QPushButton::clicked, this, &MediaLibraryView::cancelled);
        connect(m_insert, &QPushButton::clicked, this, [this] {
            if (m_picked && m_onPick)
                m_onPick(*m_picked);
        });
    }

    m_overlay = new DropOverlay(this);

    // m_search follows the field through this signal, so setSearch() only has to write the field.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        refresh();
    });
    connect(m_filterPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index follows the order of the addItem() calls above, and setFilter() relies on the
        // same order.
        m_filter = index == 1 ? Filter::Unused : Filter::All;
        refresh();
    });
    connect(m_add, &QPushButton::clicked, this, &MediaLibraryView::chooseFiles);
    connect(m_grid, &QListView::clicked, this,
            [this](const QModelIndex &index) { clickTile(index.data(MediaTileDelegate::PathRole).toString()); });
    // A folder has already opened on the first click, so a double click on one is left alone.
    connect(m_grid, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.data(MediaTileDelegate::FolderRole).toBool())
            doubleClickTile(index.data(MediaTileDelegate::PathRole).toString());
    });
    connect(m_grid, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_grid->indexAt(at);
        // Folders and the empty area have no menu.
        if (!index.isValid() || index.data(MediaTileDelegate::FolderRole).toBool())
            return;
        QMenu *menu = contextMenu(index.data(MediaTileDelegate::PathRole).toString(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_grid->viewport()->mapToGlobal(at));
    });

    // Thumbnails that arrive are drawn (only the visible tiles repaint).
    connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(m_model->media(), &SiteMedia::mediaFilesChanged, this, &MediaLibraryView::mediaFilesChanged);
    // These three share a signature and one slot: each can change the searched texts or the used
    // marks.
    for (auto signal : {&SiteMedia::mediaUsageChanged, &SiteMedia::mediaAltsChanged, &SiteMedia::mediaEntryTitlesChanged})
        connect(m_model->media(), signal, this, &MediaLibraryView::mediaStateChanged);
    connect(m_model->media(), &SiteMedia::selectedMediaChanged, this, &MediaLibraryView::updateSelection);
    // A file in src/ is included relative to the entry, so the reference in the pick bar is asked
    // for again when another entry is selected.
    connect(m_model, &SiteModel::selectedEntryChanged, this, &MediaLibraryView::updatePickBar);
    // The first fill comes last because it touches the widgets and models made above.
    refresh();
}

MediaLibraryView::~MediaLibraryView() = default;

// Writing an equal text would still move the cursor and drop the undo history, so it is skipped.
void MediaLibraryView::setSearch(const QString &text)
{
    if (m_searchField->text() != text)
        m_searchField->setText(text);
}

// The picker's change signal sets m_filter and refreshes; an unchanged index emits nothing.
void MediaLibraryView::setFilter(Filter filter)
{
    m_filterPicker->setCurrentIndex(filter == Filter::Unused ? 1 : 0);
}

// The folder is a path within the site without a slash at the end, such as "src/assets", and empty
// for the top. A running search stays in force.
void MediaLibraryView::setFolder(const QString &folder)
{
    if (m_folder == folder)
        return;
    m_folder = folder;
    refresh();
}

bool MediaLibraryView::isUsed(const QString &path) const
{
    return m_tiles->isUsed(path);
}

// In a flat list the hits of several folders stand together, so folder tiles are left out.
bool MediaLibraryView::isFlat() const
{
    return !EntrySearch::words(m_search).isEmpty() || m_filter == Filter::Unused;
}

// Starts the worker unless the texts are ready or already being made, so repeated calls cost
// nothing. The texts keep the order of mediaFiles(), and shownIndices() relies on text i belonging
// to file i.
void MediaLibraryView::prepareSearchTexts() const
{
    if (m_searchTextsValid || m_searchTextsMaking)
        return;
    // The fields are gathered here (the model's state is read on this thread
    // only); folding them is the slow part and runs beside the window.
    std::vector<QStringList> fields;
    fields.reserve(m_model->media()->mediaFiles().size());
    for (const MediaLibrary::File &file : m_model->media()->mediaFiles())
        fields.push_back(m_model->media()->mediaSearchFields(file.path));
    // The job owns its fields and touches neither the view nor the model, so it may go on after
    // either has moved on.
    m_searchTextsMaking = QtConcurrent::run([fields = std::move(fields)] {
        std::vector<QString> texts;
        texts.reserve(fields.size());
        for (const QStringList &list : fields) {
            std::vector<std::optional<QString>> present(list.begin(), list.end());
            texts.push_back(EntrySearch::searchText(present));
        }
        return texts;
    });
}

// Blocks until the worker is done; showEvent() and mediaStateChanged() start it early to keep that
// wait short. When the texts are not valid, the call below ensures there is a job to wait for.
const std::vector<QString> &MediaLibraryView::searchTexts() const
{
    if (!m_searchTextsValid) {
        prepareSearchTexts();
        m_searchTexts = m_searchTextsMaking->result();
        m_searchTextsMaking.reset();
        m_searchTextsValid = true;
    }
    return m_searchTexts;
}

// Forgets everything derived from the old state before refresh() reads it again. The last matches
// are positions in the old file list and would point at wrong files if kept.
void MediaLibraryView::mediaStateChanged()
{
    m_searchTextsValid = false;
    // A running job is dropped without waiting; it finishes on its own and its result is never
    // used.
    m_searchTextsMaking.reset();
    m_lastWords.clear();
    m_lastMatches.clear();
    // A hidden view puts the work off until showEvent().
    if (isVisible())
        prepareSearchTexts();
    refresh();
}

// Gives positions in mediaFiles(), in its order, valid until that list changes. A search covers
// the whole site whatever the folder, the unused filter covers the folder and all below it, and
// otherwise only files directly in the folder count. Though const, it updates the memory of the
// last search.
std::vector<size_t> MediaLibraryView::shownIndices() const
{
    std::vector<size_t> shown;
    const SiteMedia::MediaFiles &all = m_model->media()->mediaFiles();
    const QStringList words = EntrySearch::words(m_search);
    if (!words.isEmpty()) {
        const std::vector<QString> &texts = searchTexts();
        // A search that only adds to the last one's words looks among its
        // matches alone (the unused filter is applied after).
        std::vector<size_t> candidates;
        // Typing "be" and then "berg" tests only the matches of "be"; going back to "be" starts
        // again from all files.
        const bool narrower = !m_lastWords.isEmpty() && narrows(m_lastWords, words);
        if (!narrower) {
            candidates.resize(all.size());
            std::iota(candidates.begin(), candidates.end(), size_t(0));
        }
        const std::vector<size_t> &pool = narrower ? m_lastMatches : candidates;
        std::vector<size_t> matches;
        for (const size_t i : pool) {
            if (i < texts.size() && EntrySearch::matchesText(words, texts[i]))
                matches.push_back(i);
        }
        // m_lastMatches is kept without the unused filter, so switching the filter under the same
        // words still finds the used files.
        for (const size_t i : matches) {
            if (m_filter != Filter::Unused || !isUsed(all[i].path))
                shown.push_back(i);
        }
        // Words and matches belong together and are stored only now, because pool may refer to
        // m_lastMatches during the loop.
        m_lastWords = words;
        m_lastMatches = std::move(matches);
    } else if (m_filter == Filter::Unused) {
        // The added slash keeps "src/img" from taking in "src/images/a.png"; at the top the empty
        // prefix fits every path.
        const QString prefix = m_folder.isEmpty() ? QString() : m_folder + u'/';
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].path.startsWith(prefix) && !isUsed(all[i].path))
                shown.push_back(i);
        }
    } else {
        // The files directly in the folder: below it, with no further slash.
        const QString prefix = m_folder.isEmpty() ? QString() : m_folder + u'/';
        for (size_t i = 0; i < all.size(); ++i) {
            // For "src/assets", "src/assets/a.png" is listed, while "src/assets/icons/b.png" is
            // not and is reached through its folder.
            const QString &path = all[i].path;
            if (path.startsWith(prefix) && path.indexOf(u'/', prefix.size()) < 0)
                shown.push_back(i);
        }
    }
    return shown;
}

// Returns copies, so the result stays valid when the model's list changes.
std::vector<MediaLibrary::File> MediaLibraryView::files() const
{
    std::vector<MediaLibrary::File> shown;
    for (const size_t i : shownIndices())
        shown.push_back(m_model->media()->mediaFiles()[i]);
    return shown;
}

std::vector<MediaLibrary::Subfolder> MediaLibraryView::folderTiles() const
{
    if (isFlat())
        return {};
    return MediaLibrary::subfolders(m_folder, m_model->media()->mediaFiles());
}

QString MediaLibraryView::tileToolTip(const QString &path) const
{
    return m_tiles->toolTip(path);
}

// Brings everything visible in line with search, filter, folder and model. It may be called at any
// time on the GUI thread and does not notify anyone.
void MediaLibraryView::refresh()
{
    const bool flat = isFlat();
    const bool searching = !EntrySearch::words(m_search).isEmpty();
    // A search ignores the folder, so the path would mislead while one is typed.
    m_pathBar->setVisible(!searching);
    // Rebuilding deletes the buttons and moves the scroll position, so it is done only for a
    // folder the bar does not show yet.
    if (m_pathBarFolder != m_folder) {
        m_pathBarFolder = m_folder;
        rebuildPathBar();
        m_add->setToolTip(
            tr("Dateien in %1 kopieren – oder Dateien aus dem Dateimanager auf diese Ansicht ziehen").arg(uploadFolder()));
    }

    std::vector<MediaLibrary::Subfolder> folders = folderTiles();
    // Both facts are taken before the vectors are moved into the tile model, after which they can
    // no longer be asked.
    const bool anyFolder = !folders.empty();
    std::vector<QString> shown;
    for (const size_t i : shownIndices())
        shown.push_back(m_model->media()->mediaFiles()[i].path);
    const size_t fileCount = shown.size();
    m_tiles->setSelected(m_purpose == Purpose::Pick ? m_picked : m_model->media()->selectedMedia());
    m_tiles->setTiles(std::move(folders), std::move(shown), flat);
    setAccessibleName(tr("Medien der Website: %1").arg(fileCount));

    // The order of the cases matters: a site without media says so even under a search, and the
    // last case is left for when no search can explain the empty grid.
    if (m_model->media()->mediaFiles().empty()) {
        m_empty->setContent(QStringLiteral("photo.on.rectangle"), tr("Keine Medien"),
                            tr("In src/ und public/ liegen keine Bilder oder anderen Medien."));
        m_content->setCurrentWidget(m_empty);
    } else if (anyFolder || fileCount > 0) {
        m_content->setCurrentWidget(m_grid);
    } else if (searching) {
        m_empty->setContent(QStringLiteral("magnifyingglass"), tr("Keine Ergebnisse für „%1“").arg(m_search.trimmed()),
                            tr("Prüfe die Schreibweise oder versuche eine neue Suche."));
        m_content->setCurrentWidget(m_empty);
    } else {
        m_empty->setContent(QStringLiteral("checkmark.circle"), tr("Alle Medien werden verwendet"));
        m_content->setCurrentWidget(m_empty);
    }
    updateGridSize();
    updatePickBar();
}

// Makes one button per level. "src/assets/icons" gives the root button, "src", "assets" and
// "icons", leading to the top, "src", "src/assets" and the full path. The last one is the folder
// already shown and is disabled, as is the root button at the top.
void MediaLibraryView::rebuildPathBar()
{
    // Taking an item out does not delete it or its widget, so both are deleted here. The stretch
    // at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_pathRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList pieces = m_folder.split(u'/', Qt::SkipEmptyParts);
    QFont callout = font();
    callout.setPixelSize(12);
    auto addButton = [&](const QString &title, const QString &target, bool enabled) {
        auto *button = new QPushButton(title, m_pathRow->parentWidget());
        button->setFlat(true);
        button->setFont(callout);
        button->setEnabled(enabled);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; border: none; }"));
        connect(button, &QPushButton::clicked, this, [this, target] { setFolder(target); });
        m_pathRow->addWidget(button);
    };
    addButton(tr("Medien"), QString(), !pieces.isEmpty());
    // The cast holds because the constructor stores a QScrollArea in m_pathBar.
    auto *scroll = static_cast<QScrollArea *>(m_pathBar);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        auto *chevron = new QLabel(m_pathRow->parentWidget());
        chevron->setPixmap(SymbolIcon::icon(QStringLiteral("chevron.right"),
                                            SemanticColors::color(SemanticColor::tertiaryText, palette()))
                               .pixmap(10, 10));
        chevron->setProperty(SymbolIcon::symbolProperty, QStringLiteral("chevron.right"));
        m_pathRow->addWidget(chevron);
        addButton(pieces[i], pieces.mid(0, i + 1).join(u'/'), i + 1 < pieces.size());
    }
    m_pathRow->addStretch(1);
    // Without a fixed height the scroll area would claim more than its single line. A text height
    // of 15 gives 31, with the row's 8 px bottom margin included.
    m_pathBar->setFixedHeight(QFontMetrics(callout).height() + 2 * 3 + 8 + 2);
    // The folder shown stays in sight at the end of the bar.
    QTimer::singleShot(0, scroll, [scroll] { scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum()); });
}

// The separators are labels and the stretch has no widget, so the cast drops both and leaves the
// levels in order.
QList<QPushButton *> MediaLibraryView::pathButtons() const
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < m_pathRow->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(m_pathRow->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

void MediaLibraryView::updateGridSize()
{
    // Columns of at least 104 px (tile 100 and room around it), as many as
    // fit, sharing the width; 10 px between columns, 12 between rows.
    // A few pixels stay free so the last column never wraps.
    const int width = m_grid->viewport()->width() - 6;
    // A viewport of 506 leaves 500, which holds 4 columns of 114, and each cell grows to 125. At a
    // viewport of 90 the division gives 0, so one column of 114 remains.
    const int columns = std::max(1, width / (104 + 10));
    const int cell = std::max(104 + 10, width / columns);
    QStyleOptionViewItem option;
    option.initFrom(m_grid);
    // The option carries the grid's font and style. No particular item is asked, as the tiles
    // share one size.
    const QSize tile = m_delegate->sizeHint(option, QModelIndex());
    const QSize grid(cell, tile.height() + 12);
    // A new grid size lays out all tiles and can resize the viewport, which leads back here;
    // skipping an equal size ends that round.
    if (m_grid->gridSize() != grid)
        m_grid->setGridSize(grid);
}

// The prompt also stands in when a file is picked but the model has no reference for it.
QString MediaLibraryView::pickBarText() const
{
    if (m_picked) {
        if (const std::optional<QString> reference = m_model->media()->mediaReference(*m_picked))
            return *reference;
    }
    return tr("Datei wählen");
}

void MediaLibraryView::updatePickBar()
{
    if (!m_pickBar)
        return;
    const QString text = pickBarText();
    // The label may not be laid out yet, so at least 80 px are assumed; the tooltip has the full
    // text.
    m_pickLabel->setText(QFontMetrics(m_pickLabel->font()).elidedText(text, Qt::ElideMiddle, std::max(80, m_pickLabel->width())));
    m_pickLabel->setToolTip(text);
    m_insert->setEnabled(m_picked.has_value());
}

void MediaLibraryView::updateSelection()
{
    // In Pick mode the mark shows this view's own choice, so browsing for a file leaves the
    // model's selection alone.
    m_tiles->setSelected(m_purpose == Purpose::Pick ? m_picked : m_model->media()->selectedMedia());
    updatePickBar();
}

// Folder and file tiles are both named by their path, so the row tells which one was clicked. In
// Pick mode the choice waits for a confirmation; otherwise the model's change signal leads back to
// updateSelection().
void MediaLibraryView::clickTile(const QString &path)
{
    if (m_tiles->isFolder(m_tiles->rowOf(path))) {
        setFolder(path);
        return;
    }
    if (m_purpose == Purpose::Pick) {
        m_picked = path;
        updateSelection();
    } else {
        m_model->media()->setSelectedMedia(path);
    }
}

// Confirms the given file at once in Pick mode, without going through m_picked; elsewhere it opens
// the file, or does nothing when it cannot be resolved.
void MediaLibraryView::doubleClickTile(const QString &path)
{
    if (m_purpose == Purpose::Pick) {
        if (m_onPick)
            m_onPick(path);
        return;
    }
    if (const std::optional<QString> file = m_model->media()->mediaURL(path))
        Workspace::shared().openFile(*file);
}

// The actions hold copies of path and location, so a later change of the file list does not affect
// an open menu. A file without a location offers only the copying of its path. The parent owns the
// menu, and the caller arranges for an earlier deletion.
QMenu *MediaLibraryView::contextMenu(const QString &path, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (const std::optional<QString> file = m_model->media()->mediaURL(path)) {
        const QString location = *file;
        menu->addAction(tr("Öffnen"), this, [location] { Workspace::shared().openFile(location); });
        menu->addAction(tr("Im Dateimanager zeigen"), this, [location] { Workspace::shared().revealFiles({location}); });
    }
    menu->addAction(tr("Pfad kopieren"), this, [path] { QGuiApplication::clipboard()->setText(path); });
    return menu;
}

QString MediaLibraryView::uploadFolder() const
{
    return m_model->media()->mediaUploadFolder(m_folder);
}

void MediaLibraryView::upload(const QStringList &files)
{
    // The coroutine gets a guarded pointer and the folder as it is now, so closing the view or
    // changing folder during the copy does no harm.
    m_model->media()->launch(runUpload(QPointer<MediaLibraryView>(this), m_model, files, m_folder));
}

// The parameters are taken by value because they must live on in the coroutine across the wait.
// The model is a plain pointer and has to outlive the upload.
QCoro::Task<> MediaLibraryView::runUpload(QPointer<MediaLibraryView> self, SiteModel *model, QStringList files,
                                          QString open)
{
    const QStringList written = co_await model->media()->uploadMedia(files, open);
    // The view may have gone during the wait, so self is tested before its first use. When nothing
    // was written, search, filter and folder stay as they were.
    if (!self || written.isEmpty())
        co_return;
    // An old search or the unused filter would keep a flat list and could hide the new files, so
    // both are reset before the folder is opened.
    self->setSearch(QString());
    self->setFilter(Filter::All);
    // With several files the first one written decides the folder and the selection.
    self->setFolder(MediaLibrary::folder(written.first()));
    if (self->m_purpose == Purpose::Pick) {
        self->m_picked = written.first();
        self->updateSelection();
    } else {
        model->media()->setSelectedMedia(written.first());
    }
}

void MediaLibraryView::chooseFiles()
{
    auto *dialog = new QFileDialog(this, tr("Hinzufügen"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    // Name filters can be case-sensitive, so each extension is given twice, as in "*.png *.PNG".
    for (const QString &extension : MediaLibrary::extensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    dialog->setNameFilter(tr("Bilder, Videos, Ton und PDF (%1)").arg(patterns.join(u' ')));
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        if (!files.isEmpty())
            upload(files);
    });
    // open() returns at once; the choice arrives through the signal, and the dialog deletes itself
    // when closed.
    dialog->open();
}

void MediaLibraryView::mediaFilesChanged()
{
    // The folder shown falls back to the site folder once nothing is below it.
    if (!m_folder.isEmpty()) {
        const QString prefix = m_folder + u'/';
        const bool any = std::any_of(m_model->media()->mediaFiles().begin(), m_model->media()->mediaFiles().end(),
                                     [&](const MediaLibrary::File &file) { return file.path.startsWith(prefix); });
        // The folder is cleared directly, since setFolder() would refresh while the search texts
        // still belong to the old list. The call below drops those first and then refreshes.
        if (!any)
            m_folder.clear();
    }
    mediaStateChanged();
}

// Starts a picker in the open entry's folder, but only if a media file lies directly in it; files
// in deeper folders do not count, and the view then stays where it is.
void MediaLibraryView::openEntryFolder()
{
    if (m_purpose != Purpose::Pick || !m_model->selectedEntry())
        return;
    const QString folder = MediaLibrary::folder(*m_model->selectedEntry());
    const bool any = std::any_of(m_model->media()->mediaFiles().begin(), m_model->media()->mediaFiles().end(),
                                 [&](const MediaLibrary::File &file) { return MediaLibrary::folder(file.path) == folder; });
    if (any)
        setFolder(folder);
}

bool MediaLibraryView::eventFilter(QObject *watched, QEvent *event)
{
    // The columns follow the grid's own width.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        updateGridSize();
    // The resize is only observed here and passed on, so the grid still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void MediaLibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing jumps to the entry's folder; later ones keep the place the user left.
    if (!m_appeared) {
        m_appeared = true;
        openEntryFolder();
    }
    updateGridSize();
    // Catches up on texts that were outdated while the view was hidden.
    prepareSearchTexts();
}

void MediaLibraryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In a narrow column the add button shows its symbol alone.
    const bool narrow = width() < 420;
    m_add->setText(narrow ? QString() : tr("Hinzufügen …"));
    // The second row holding items is the record of the narrow state, so the widgets move only
    // when the 420 px limit is crossed: from 430 to 400 they move down, from 400 to 390 nothing
    // happens.
    if (narrow != (m_secondRow->count() > 0)) {
        m_topRow->removeWidget(m_filterPicker);
        m_topRow->removeWidget(m_add);
        // This deletes layout items only; the picker and the button belong to the view and are
        // placed again below.
        while (QLayoutItem *item = m_secondRow->takeAt(0))
            delete item;
        QBoxLayout *row = narrow ? m_secondRow : m_topRow;
        row->addWidget(m_filterPicker);
        if (narrow)
            row->addStretch(1);
        row->addWidget(m_add);
        m_topRow->setContentsMargins(10, 10, 10, narrow ? 6 : 10);
        // An empty row keeps its margins, so only the used row has any.
        m_secondRow->setContentsMargins(narrow ? 10 : 0, 0, narrow ? 10 : 0, narrow ? 10 : 0);
    }
    // The overlay is in no layout, so its size has to follow by hand.
    m_overlay->setGeometry(rect());
    updateGridSize();
    updatePickBar();
}

// The text is made anew each time because the target depends on the folder open at that moment.
void MediaLibraryView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    auto *overlay = static_cast<DropOverlay *>(m_overlay);
    overlay->setText(tr("Ablegen in %1").arg(uploadFolder()));
    overlay->setGeometry(rect());
    overlay->setVisible(targeted);
    if (targeted)
        overlay->raise();
}

void MediaLibraryView::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag that is ignored here brings no drop, so the overlay appears only for files that can
    // be taken.
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void MediaLibraryView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void MediaLibraryView::dropEvent(QDropEvent *event)
{
    // No leave event follows a drop, so the overlay has to be hidden here, before the files are
    // even looked at.
    setDropTargeted(false);
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    upload(files);
}

void MediaLibraryView::keyPressEvent(QKeyEvent *event)
{
    if (m_purpose == Purpose::Pick) {
        if (event->key() == Qt::Key_Escape) {
            emit cancelled();
            return;
        }
        // Without a picked file Return is passed on, as are all keys outside Pick mode.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_picked) {
            if (m_onPick)
                m_onPick(*m_picked);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace Ravelsund
