/*
 * Builds a scrolling panel for one media path and fills it from the site model. The constructor
 * creates the fixed widgets once and leaves their texts blank; refresh() then writes them, shows
 * or hides the thumbnail and the buttons and rebuilds the rows of using entries. It runs from
 * setPath() and from the media model's usage and file signals, so what is shown follows from
 * m_path and the model's present state. A click on a row goes through openEntry(), which leaves
 * the navigation to the model's selection change.
 */
#include "Media/MediaDetailView.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Media/MediaThumbnail.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace Ravelsund {

// The model must not be null and must outlive the view: it is used here for the connections and
// kept as a plain pointer.
MediaDetailView::MediaDetailView(SiteModel *model, QWidget *parent) : QScrollArea(parent), m_model(model)
{
    setObjectName(QStringLiteral("mediaDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    m_thumbnail = new MediaThumbnail(QSize(480, 360), true, content);
    m_thumbnail->setCornerRadius(8);
    // The text colour at 6 % opacity gives a faint backing that stands out from the window in
    // light and dark palettes alike.
    QColor back = palette().color(QPalette::WindowText);
    back.setAlphaF(0.06);
    m_thumbnail->setBackground(back);
    m_thumbnail->setMaximumSize(480, 360);
    m_thumbnail->setMinimumSize(240, 180);
    m_thumbnail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fixed height sets minimum and maximum at once, so it replaces the 180 and 360 above and
    // leaves only the width free, from 240 to 480.
    m_thumbnail->setFixedHeight(360);
    column->addWidget(m_thumbnail, 0, Qt::AlignLeft);

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    m_name = new QLabel(content);
    m_name->setObjectName(QStringLiteral("mediaDetailName"));
    QFont title = m_name->font();
    title.setPixelSize(17);
    title.setWeight(QFont::DemiBold);
    m_name->setFont(title);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pathLabel = new QLabel(content);
    m_pathLabel->setObjectName(QStringLiteral("mediaDetailPath"));
    QFont caption = m_pathLabel->font();
    caption.setPixelSize(12);
    m_pathLabel->setFont(caption);
    QPalette secondary = m_pathLabel->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, secondary));
    m_pathLabel->setPalette(secondary);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->addWidget(m_name);
    names->addWidget(m_pathLabel);
    column->addLayout(names);

    auto *originRow = new QHBoxLayout;
    originRow->setSpacing(6);
    m_originIcon = new QLabel(content);
    m_origin = new QLabel(content);
    m_origin->setObjectName(QStringLiteral("mediaDetailOrigin"));
    m_origin->setWordWrap(true);
    QFont callout = m_origin->font();
    callout.setPixelSize(13);
    m_origin->setFont(callout);
    originRow->addWidget(m_originIcon, 0, Qt::AlignTop);
    originRow->addWidget(m_origin, 1);
    column->addLayout(originRow);

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // A plain line frame is drawn in the WindowText role, so the separator colour has to go there.
    QPalette line = divider->palette();
    line.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, line));
    divider->setPalette(line);
    column->addWidget(divider);

    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("mediaDetailHeading"));
    QFont headline = m_heading->font();
    headline.setPixelSize(13);
    headline.setBold(true);
    m_heading->setFont(headline);
    column->addWidget(m_heading);
    m_users = new QWidget(content);
    m_userRows = new QVBoxLayout(m_users);
    m_userRows->setContentsMargins(0, 0, 0, 0);
    m_userRows->setSpacing(2);
    column->addWidget(m_users);

    // The two buttons share a widget of their own so that refresh() can hide both in one call.
    m_buttons = new QWidget(content);
    auto *buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto *open = new QPushButton(tr("Öffnen"), m_buttons);
    auto *reveal = new QPushButton(tr("Im Dateimanager zeigen"), m_buttons);
    buttonRow->addWidget(open);
    buttonRow->addWidget(reveal);
    buttonRow->addStretch(1);
    column->addWidget(m_buttons);
    column->addStretch(1);
    setWidget(content);

    // The file is looked up at the click and not captured here, so the button serves whatever path
    // is set by then; a path that no longer resolves makes the click do nothing.
    connect(open, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> file = m_model->media()->mediaURL(m_path))
            Workspace::shared().openFile(*file);
    });
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> file = m_model->media()->mediaURL(m_path))
            Workspace::shared().revealFiles({*file});
    });
    connect(m_model->media(), &SiteMedia::mediaUsageChanged, this, &MediaDetailView::refresh);
    connect(m_model->media(), &SiteMedia::mediaFilesChanged, this, &MediaDetailView::refresh);
}

// An equal path is not skipped, so setting it again reads the model afresh.
void MediaDetailView::setPath(const QString &path)
{
    m_path = path;
    refresh();
}

// Children are listed in the order they were created, which is the sorted order refresh() builds
// them in. The pointers hold until the next refresh(), which deletes the buttons.
QList<QPushButton *> MediaDetailView::entryButtons() const
{
    return m_users->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void MediaDetailView::openEntry(const QString &entryPath)
{
    // The action may run only after a save, so it captures the model and the path and does not
    // depend on this view still being there.
    SiteModel *model = m_model;
    // At once when nothing is unsaved, else after the open entry was saved.
    model->changeSelection([model, entryPath] { model->revealing()->reveal(entryPath); });
}

void MediaDetailView::refresh()
{
    // Without a file the thumbnail and the buttons disappear, but name, path, origin and users are
    // still written.
    const std::optional<QString> file = m_model->media()->mediaURL(m_path);
    m_thumbnail->setVisible(file.has_value());
    if (file)
        m_thumbnail->setFile(*file);
    m_buttons->setVisible(file.has_value());
    // With no slash lastIndexOf() gives -1, so mid(0) keeps the whole text: "src/a/b.png" becomes
    // "b.png" and "b.png" stays as it is.
    m_name->setText(m_path.mid(m_path.lastIndexOf(u'/') + 1));
    m_pathLabel->setText(m_path);
    // This is a two-way choice: a path that does not start with "public/" gets the text for src/.
    const bool isPublic = m_path.startsWith(QLatin1String("public/"));
    const QString symbol = isPublic ? QStringLiteral("globe") : QStringLiteral("wand.and.stars");
    m_originIcon->setPixmap(SymbolIcon::icon(symbol, palette().color(QPalette::WindowText)).pixmap(14, 14));
    m_originIcon->setProperty(SymbolIcon::symbolProperty, symbol);
    m_origin->setProperty(SymbolIcon::symbolProperty, symbol);
    m_origin->setText(isPublic ? tr("Aus public/: wird unverändert ausgeliefert und über die Adresse eingebunden.")
                               : tr("Aus src/: Astro optimiert die Datei beim Build; eingebunden wird sie relativ "
                                    "zum Eintrag."));

    // The set drops duplicates and sorts, so the heading counts distinct entries and the rows keep
    // a steady order: b, a, b gives two rows, a then b.
    std::set<QString> users;
    if (const auto found = m_model->media()->mediaUsage().find(m_path); found != m_model->media()->mediaUsage().end())
        users.insert(found->second.begin(), found->second.end());
    m_heading->setText(users.empty()       ? tr("Von keinem Eintrag verwendet")
                       : users.size() == 1 ? tr("Verwendet in 1 Eintrag")
                                           : tr("Verwendet in %1 Einträgen").arg(users.size()));
    // entryButtons() returns a list of its own, so deleting the children does not disturb this
    // loop; a deleted button also leaves the layout.
    for (QPushButton *button : entryButtons())
        delete button;
    for (const QString &entry : users) {
        auto *row = new QPushButton(m_users);
        row->setFlat(true);
        row->setIcon(SymbolIcon::icon(QStringLiteral("doc.text"),
                                      SemanticColors::color(SemanticColor::tint, palette())));
        row->setText(entry);
        row->setToolTip(tr("Eintrag öffnen"));
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 0; }"));
        QPalette link = row->palette();
        link.setColor(QPalette::ButtonText, SemanticColors::color(SemanticColor::tint, link));
        row->setPalette(link);
        // The entry is captured by value because the loop variable refers into a local set that is
        // gone by the time of the click.
        connect(row, &QPushButton::clicked, this, [this, entry] { openEntry(entry); });
        m_userRows->addWidget(row);
    }
}

} // namespace Ravelsund
