#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace Ravelsund {

class OutlineTree;
class SiteModel;

// The menu tree of the selected entry: the outline of its nodes above a row
// of buttons to add, remove and move them. Every change goes through the
// model's menu-tree operations into the draft; saving writes it.
class TreeEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TreeEditor(SiteModel *model, QWidget *parent = nullptr);

    OutlineTree *outline() const { return m_outline; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *addChildButton() const { return m_addChild; }
    QToolButton *removeButton() const { return m_remove; }
    QToolButton *moveButton() const { return m_move; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshButtons();
    // Shows the hint only where it fits whole in two lines.
    void fitHint();

    SiteModel *m_model;
    OutlineTree *m_outline;
    QToolButton *m_add;
    QToolButton *m_addChild;
    QToolButton *m_remove;
    QToolButton *m_move;
    QLabel *m_hint;
    QString m_hintText;
};

} // namespace Ravelsund
