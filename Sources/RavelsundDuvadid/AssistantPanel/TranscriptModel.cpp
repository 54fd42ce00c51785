/*
 * Turns the session's state into list rows for a view. Each session signal leads to update(),
 * which builds the complete wanted list anew, compares it with the held rows by id and then
 * reports only the differences as removals, changes and insertions. The view's queries and
 * scrollTarget() work from the rows left by the last update(), so these must change only between
 * the matching begin and end calls.
 */
#include "AssistantPanel/TranscriptModel.h"

#include "Assistant/ClaudeSession.h"

namespace Ravelsund {

TranscriptModel::TranscriptModel(ClaudeSession *session, QObject *parent)
    : QAbstractListModel(parent), m_session(session)
{
    // The four signals share one slot because update() reads the whole session state and needs no
    // hint about what changed.
    for (auto signal : {&ClaudeSession::itemsChanged, &ClaudeSession::liveTextChanged,
                        &ClaudeSession::isRunningChanged, &ClaudeSession::modelChanged})
        connect(m_session, signal, this, &TranscriptModel::update);
    // Fills the rows at once, since a session may already hold items before any signal arrives.
    update();
}

void TranscriptModel::setIntroduction(QString text, QString note)
{
    // Equal texts return early and spare the rebuild.
    if (text == m_intro && note == m_introNote)
        return;
    m_intro = std::move(text);
    m_introNote = std::move(note);
    update();
}

QString TranscriptModel::symbol(RowKind kind)
{
    switch (kind) {
    case RowKind::activity: return QStringLiteral("doc.text.magnifyingglass");
    case RowKind::denied: return QStringLiteral("hand.raised");
    case RowKind::notice: return QStringLiteral("info.circle");
    case RowKind::error: return QStringLiteral("exclamationmark.triangle");
    // Kinds without a symbol give an empty string, which SymbolRole passes on to the view.
    default: return {};
    }
}

QString TranscriptModel::runningText(const QString &model)
{
    return model.isEmpty() ? tr("startet …") : tr("arbeitet (%1) …").arg(model);
}

// While the session runs, the running row is the last one because update() appends it last.
// Otherwise the search goes backwards: with rows prompt, answer, live it skips live and returns 1.
int TranscriptModel::scrollTarget() const
{
    if (m_session->isRunning())
        return int(m_rows.size()) - 1;
    if (m_session->items().empty())
        return -1;
    // The last item's row: before the live text.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        const RowKind kind = m_rows[size_t(row)].kind;
        if (kind != RowKind::live && kind != RowKind::running)
            return row;
    }
    return -1;
}

// Builds the target list first and touches m_rows afterwards. The order of the rows is fixed:
// introduction or items, then live text, then the running row.
void TranscriptModel::update()
{
    std::vector<Row> rows;
    const std::vector<ClaudeSession::Item> &items = m_session->items();
    rows.reserve(items.size() + 3);
    if (items.empty()) {
        rows.push_back({QStringLiteral("intro"), RowKind::intro, m_intro});
        rows.push_back({QStringLiteral("note"), RowKind::introNote, m_introNote});
    }
    for (const ClaudeSession::Item &item : items) {
        RowKind kind = RowKind::notice;
        switch (item.kind) {
        case ClaudeSession::Item::Kind::prompt: kind = RowKind::prompt; break;
        case ClaudeSession::Item::Kind::answer: kind = RowKind::answer; break;
        case ClaudeSession::Item::Kind::activity: kind = RowKind::activity; break;
        case ClaudeSession::Item::Kind::denied: kind = RowKind::denied; break;
        case ClaudeSession::Item::Kind::notice: kind = RowKind::notice; break;
        case ClaudeSession::Item::Kind::error: kind = RowKind::error; break;
        }
        // The item's UUID serves as row id, so a text that grows under the same id counts as a
        // change and not as a new row.
        rows.push_back({item.id.toString(QUuid::WithoutBraces), kind, item.text});
    }
    if (!m_session->liveText().isEmpty())
        rows.push_back({QStringLiteral("live"), RowKind::live, m_session->liveText()});
    if (m_session->isRunning())
        rows.push_back({QStringLiteral("running"), RowKind::running, runningText(m_session->model())});

    // Rows keep their place while their id stays; what follows the first
    // different id is replaced.
    size_t same = 0;
    // Counts the leading rows whose ids match. When a live answer becomes an item, [a, live,
    // running] turns into [a, b, running]: same is 1, so two rows go and two come, though
    // "running" occurs in both.
    while (same < rows.size() && same < m_rows.size() && rows[same].id == m_rows[same].id)
        ++same;
    // The tail goes first, leaving exactly the common rows, so the indexes used below are valid in
    // both lists.
    if (same < m_rows.size()) {
        beginRemoveRows({}, int(same), int(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + qsizetype(same), m_rows.end());
        endRemoveRows();
    }
    for (size_t row = 0; row < same; ++row) {
        // Same id but different text or kind: the row stays in place and the view is told to read
        // it again.
        if (m_rows[row] == rows[row])
            continue;
        m_rows[row] = rows[row];
        emit dataChanged(index(int(row)), index(int(row)));
    }
    if (same < rows.size()) {
        beginInsertRows({}, int(same), int(rows.size()) - 1);
        m_rows.insert(m_rows.end(), rows.begin() + qsizetype(same), rows.end());
        endInsertRows();
    }
}

int TranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Only activity rows offer their text as a tooltip; the other kinds return nothing for
        // that role.
        if (role == Qt::ToolTipRole && row.kind != RowKind::activity)
            return {};
        return row.text;
    case KindRole: return int(row.kind);
    case SymbolRole: return symbol(row.kind);
    case IdRole: return row.id;
    default: return {};
    }
}

Qt::ItemFlags TranscriptModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const RowKind kind = m_rows[size_t(index.row())].kind;
    // Texts the user may select and copy open a read-only editor.
    const bool selectable = kind == RowKind::prompt || kind == RowKind::answer || kind == RowKind::error ||
                            kind == RowKind::live;
    // Editable here merely lets the view open the delegate's editor. The delegate's setModelData()
    // is empty, so nothing is written back.
    return Qt::ItemIsEnabled | (selectable ? Qt::ItemIsEditable | Qt::ItemIsSelectable : Qt::NoItemFlags);
}

} // namespace Ravelsund
