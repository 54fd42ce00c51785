#pragma once

#include "EntryDocuments/TreeShape.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace Ravelsund {

class ContentUnavailableView;
class FieldRow;
class SiteModel;

// The fields of the menu node selected in the outline, in the inspector:
// one row per field of the node's level, the node's messages under them,
// and how many sub-items it has. Every edit goes into the draft through the
// model.
class NodeForm : public QWidget
{
    Q_OBJECT

public:
    explicit NodeForm(SiteModel *model, QWidget *parent = nullptr);

    bool showsNode() const;
    QString sectionTitle() const;
    QString childrenNote() const;
    FieldRow *row(const QString &name) const;

private:
    void refresh();

    SiteModel *m_model;
    QStackedLayout *m_stack;
    ContentUnavailableView *m_empty;
    QWidget *m_form;
    QLabel *m_section;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_children;
    std::vector<FieldRow *> m_rows;
    std::optional<std::pair<QString, int>> m_built; // entry and depth the rows were made for
    std::vector<Field> m_builtFields;
};

} // namespace Ravelsund
