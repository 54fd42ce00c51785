#pragma once

#include "Merge/MergeChoice.h"
#include "Sync/MergeConflict.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class QPushButton;

namespace Ravelsund {

class ConflictRow;
class SiteModel;

// The window-modal sheet that asks, for every place both sides changed
// differently, whose version holds. Only its own buttons end it: "Nicht
// veröffentlichen" (also Escape) answers nothing, "Veröffentlichen" hands
// every decision over once each place is decided.
class ConflictsSheet : public QDialog
{
    Q_OBJECT

public:
    ConflictsSheet(std::shared_ptr<SiteModel> model, std::vector<MergeConflict> conflicts, QWidget *parent = nullptr);

    using Group = std::pair<QString, std::vector<MergeConflict>>;
    // The conflicts by file, files in code-point order of their paths, the
    // places of a file in the order they came.
    static std::vector<Group> groups(const std::vector<MergeConflict> &conflicts);

    const MergeAnswers &choices() const { return m_choices; }
    // Takes one choice for every place.
    void set(MergeChoice choice);
    // Whether every place has a decision.
    bool complete() const;

    // Escape: declines, as "Nicht veröffentlichen".
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showState();

    std::shared_ptr<SiteModel> m_model;
    std::vector<MergeConflict> m_conflicts;
    MergeAnswers m_choices;
    std::vector<ConflictRow *> m_rows;
    QPushButton *m_confirm = nullptr;
};

} // namespace Ravelsund
