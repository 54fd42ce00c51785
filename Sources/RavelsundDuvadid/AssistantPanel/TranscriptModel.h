#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace Ravelsund {

class ClaudeSession;

// The rows of the assistant's transcript: the two introductory texts while
// the conversation is empty, one row per item, the answer still streaming
// in, and the running row. Follows the conversation's signals and changes
// only the rows that changed, so a growing answer touches one row.
class TranscriptModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class RowKind { intro, introNote, prompt, answer, activity, denied, notice, error, live, running };
    enum Role { KindRole = Qt::UserRole + 1, SymbolRole, IdRole };

    struct Row
    {
        QString id; // the item's id, or "intro", "note", "live", "running"
        RowKind kind = RowKind::notice;
        QString text;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit TranscriptModel(ClaudeSession *session, QObject *parent = nullptr);

    // The introductory texts shown while the conversation has no items.
    void setIntroduction(QString text, QString note);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const std::vector<Row> &rows() const { return m_rows; }
    // The symbol a row kind shows, or none.
    static QString symbol(RowKind kind);
    // The text of the running row for the model the backend named.
    static QString runningText(const QString &model);
    // The row the transcript scrolls to: the running row while running,
    // else the last item's; -1 when there is none.
    int scrollTarget() const;

private:
    void update();

    ClaudeSession *m_session;
    QString m_intro;
    QString m_introNote;
    std::vector<Row> m_rows;
};

} // namespace Ravelsund
