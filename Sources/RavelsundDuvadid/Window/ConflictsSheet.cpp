/*
 * Lists merge conflicts by file and collects one choice per conflict id until the whole set can be
 * handed to the workspace. The constructor groups the conflicts and builds a ConflictRow for each;
 * a click in a row or the menu for all rows writes m_choices, and showState() then enables or
 * disables the confirm button. The outcome leaves through git()->answer(): the map of choices on
 * confirming, nullopt on declining. Neither path closes the dialog here; that is left to the code
 * that handles the answer.
 */
#include "Window/ConflictsSheet.h"

#include "Editors/CardFrame.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Window/ConflictRow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

namespace Ravelsund {

namespace {

// Paths ordered by their code points (not by UTF-16 units).
struct CodePointOrder
{
    // UTF-16 units would sort an emoji such as U+1F600, stored as D83D DE00, before U+FF01; by
    // code point U+FF01 comes first. The map in groups() needs this strict order and treats two
    // paths as one when neither sorts before the other.
    bool operator()(const QString &a, const QString &b) const
    {
        const QList<uint> x = a.toUcs4();
        const QList<uint> y = b.toUcs4();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    }
};

QLabel *secondaryLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Paths go through here too, so text that looks like markup has to stay literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, parent->palette()));
    label->setPalette(palette);
    return label;
}

} // namespace

std::vector<ConflictsSheet::Group> ConflictsSheet::groups(const std::vector<MergeConflict> &conflicts)
{
    // The map sorts the paths, while push_back keeps the conflicts of one path in the order they
    // came: b, a, b becomes a with one conflict and b with two.
    std::map<QString, std::vector<MergeConflict>, CodePointOrder> byPath;
    for (const MergeConflict &conflict : conflicts)
        byPath[conflict.path].push_back(conflict);
    return std::vector<Group>(byPath.begin(), byPath.end());
}

ConflictsSheet::ConflictsSheet(std::shared_ptr<SiteModel> model, std::vector<MergeConflict> conflicts, QWidget *parent)
    : QDialog(parent), m_model(std::move(model)), m_conflicts(std::move(conflicts))
{
    setObjectName(QStringLiteral("conflictsSheet"));
    setWindowTitle(tr("Konflikte"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(640, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 20, 20, 20);
    headerColumn->setSpacing(6);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto *symbol = new QLabel(header);
    symbol->setProperty("symbol", QStringLiteral("arrow.triangle.merge"));
    // The size is in logical pixels; at a device pixel ratio of 2 the pixmap has 40 × 40 real ones
    // and stays sharp.
    symbol->setPixmap(SymbolIcon::icon(QStringLiteral("arrow.triangle.merge"), header).pixmap(QSize(20, 20), devicePixelRatioF()));
    auto *title = new QLabel(tr("%1 Stellen wurden gleichzeitig anders geändert").arg(m_conflicts.size()), header);
    title->setObjectName(QStringLiteral("conflictsTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleRow->addWidget(symbol);
    titleRow->addWidget(title, 1);
    headerColumn->addLayout(titleRow);
    headerColumn->addWidget(secondaryLabel(
        tr("Alles andere wurde automatisch zusammengeführt. Entscheide hier, welche Fassung jeweils gilt."), 13, header));
    column->addWidget(header);

    // The places, one section per file.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("conflictList"));
    // The list takes the width of the view, so long values wrap instead of needing the horizontal
    // bar, which is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *sections = new QVBoxLayout(list);
    sections->setContentsMargins(20, 0, 20, 12);
    sections->setSpacing(16);
    for (const Group &group : groups(m_conflicts)) {
        auto *section = new QWidget(list);
        section->setObjectName(QStringLiteral("conflictSection"));
        auto *sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(6);
        auto *sectionTitle = new QLabel(m_model->title(group.first), section);
        sectionTitle->setObjectName(QStringLiteral("sectionTitle"));
        sectionTitle->setTextFormat(Qt::PlainText);
        QFont sectionFont = sectionTitle->font();
        sectionFont.setBold(true);
        sectionFont.setPixelSize(13);
        sectionTitle->setFont(sectionFont);
        sectionColumn->addWidget(sectionTitle);
        auto *card = new CardFrame(section);
        card->setObjectName(QStringLiteral("conflictCard"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(12, 8, 12, 8);
        rows->setSpacing(4);
        // Lines go between rows, so two conflicts get one line and a single conflict none.
        bool first = true;
        for (const MergeConflict &conflict : group.second) {
            if (!first) {
                auto *line = new QFrame(card);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Plain);
                QPalette linePalette = line->palette();
                linePalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, palette()));
                line->setPalette(linePalette);
                rows->addWidget(line);
            }
            first = false;
            auto *row = new ConflictRow(conflict, card);
            // The card owns the row; m_rows just points to it, in display order, for set().
            m_rows.push_back(row);
            rows->addWidget(row);
            // The id is copied into the lambda because conflict refers into the temporary result
            // of groups(), which is gone after the loop.
            connect(row, &ConflictRow::choiceChanged, this, [this, id = conflict.id()](MergeChoice choice) {
                m_choices[id] = choice;
                showState();
            });
        }
        sectionColumn->addWidget(card);
        auto *footer = secondaryLabel(group.first, 11, section);
        footer->setObjectName(QStringLiteral("sectionPath"));
        sectionColumn->addWidget(footer);
        sections->addWidget(section);
    }
    sections->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    // Bottom bar.
    auto *bar = new QWidget(this);
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(20, 20, 20, 20);
    auto *decline = new QPushButton(tr("Nicht veröffentlichen"), bar);
    decline->setObjectName(QStringLiteral("declineButton"));
    // An auto-default button takes over Return while it has the focus; without that, Return stays
    // with the confirm button.
    decline->setAutoDefault(false);
    connect(decline, &QPushButton::clicked, this, &ConflictsSheet::reject);
    // A push button with its menu, like the buttons beside it; its arrow
    // gets room of its own instead of crowding the title.
    auto *forAll = new QPushButton(tr("Für alle"), bar);
    forAll->setObjectName(QStringLiteral("forAllButton"));
    forAll->setAutoDefault(false);
    auto *menu = new QMenu(forAll);
    QAction *mine = menu->addAction(tr("Überall meine Fassung"));
    mine->setObjectName(QStringLiteral("allLocal"));
    QAction *theirs = menu->addAction(tr("Überall die Fassung vom Server"));
    theirs->setObjectName(QStringLiteral("allServer"));
    connect(mine, &QAction::triggered, this, [this] { set(MergeChoice::local); });
    connect(theirs, &QAction::triggered, this, [this] { set(MergeChoice::server); });
    forAll->setMenu(menu);
    m_confirm = new QPushButton(tr("Veröffentlichen"), bar);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The button is disabled until complete() holds; testing again here ties the answer itself
        // to a full set of choices.
        if (complete())
            m_model->git()->answer(m_choices);
    });
    buttons->addWidget(decline);
    buttons->addStretch(1);
    buttons->addWidget(forAll);
    buttons->addWidget(m_confirm);
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    QPalette linePalette = separator->palette();
    linePalette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::separator, palette()));
    separator->setPalette(linePalette);
    column->addWidget(separator);
    column->addWidget(bar);
    // Has to come after m_confirm is created, which it uses; with conflicts and no choice yet, it
    // starts the button disabled.
    showState();
}

// setChoice() emits no signal, so the map is filled here as well; otherwise the rows would look
// decided while the confirm button stayed disabled. Earlier single choices are overwritten.
void ConflictsSheet::set(MergeChoice choice)
{
    for (ConflictRow *row : m_rows) {
        m_choices[row->conflict().id()] = choice;
        row->setChoice(choice);
    }
    showState();
}

// Looks up ids instead of comparing counts, and is true for an empty list of conflicts.
bool ConflictsSheet::complete() const
{
    for (const MergeConflict &conflict : m_conflicts) {
        if (!m_choices.contains(conflict.id()))
            return false;
    }
    return true;
}

void ConflictsSheet::showState()
{
    const bool ready = complete();
    m_confirm->setEnabled(ready);
    m_confirm->setToolTip(ready ? QString() : tr("Erst für jede Stelle entscheiden"));
}

// Replaces QDialog's handling, so Escape acts like the decline button: the workspace gets nullopt
// instead of choices, and the dialog stays open until it is closed from elsewhere.
void ConflictsSheet::reject()
{
    m_model->git()->answer(std::nullopt);
}

// QDialog would call reject() on a close request and so decline; ignoring the event leaves the
// decision open.
void ConflictsSheet::closeEvent(QCloseEvent *event)
{
    // Only the sheet's buttons end it.
    event->ignore();
}

} // namespace Ravelsund
