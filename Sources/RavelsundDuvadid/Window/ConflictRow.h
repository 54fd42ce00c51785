#pragma once

#include "Merge/MergeChoice.h"
#include "Sync/MergeConflict.h"

#include <QWidget>

#include <optional>
#include <utility>

class QButtonGroup;
class QRadioButton;

namespace Ravelsund {

// One place of the conflicts sheet: what both sides made of it and the
// choice between the server's version and the user's own.
class ConflictRow : public QWidget
{
    Q_OBJECT

public:
    explicit ConflictRow(MergeConflict conflict, QWidget *parent = nullptr);

    const MergeConflict &conflict() const { return m_conflict; }
    std::optional<MergeChoice> choice() const { return m_choice; }
    // Shows a choice made elsewhere ("Für alle").
    void setChoice(std::optional<MergeChoice> choice);

    // The heading, the two options' labels and one version's text.
    static QString what(const MergeConflict &conflict);
    struct Labels
    {
        QString server;
        QString local;
    };
    static Labels labels(const MergeConflict &conflict);
    // Texts as they are, yes/no for booleans, other values as compact JSON;
    // cut after 400 characters (as the reader counts them) with " …".
    static QString format(const MergeConflict &conflict, const std::optional<JSONValue> &value);

signals:
    void choiceChanged(MergeChoice choice);

private:
    MergeConflict m_conflict;
    std::optional<MergeChoice> m_choice;
    QButtonGroup *m_group;
    QRadioButton *m_server;
    QRadioButton *m_local;
};

} // namespace Ravelsund
