#pragma once

#include "Editors/ValueBinding.h"
#include "ProjectModel/CollectionSchema.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace Ravelsund {

class FieldRow;
class IssueList;
class MenuSection;
class SiteModel;

// The form of the selected entry's front matter or data: one row per field of
// the selected collection's schema, notes on what the application cannot do
// for the entry, and the errors that belong to no field. The form keeps no
// data: it reads the window's model and writes every edit into its draft.
// The rows are made when the selection changes and refreshed in place when
// the draft or the messages change.
class FieldForm : public QWidget
{
    Q_OBJECT

public:
    explicit FieldForm(SiteModel *model, QWidget *parent = nullptr);
    ~FieldForm() override;

    // Read and write one field of the draft; writing nothing removes the key.
    ValueBinding binding(const QString &name) const;

    // The schema of the collection selected in the sidebar.
    std::optional<CollectionSchema> schema() const;

    // The validation messages per top-level field ("" for the entry as a
    // whole); errors under "" show above the fields.
    void setMessages(std::map<QString, QStringList> issues, std::map<QString, QStringList> warnings);

    FieldRow *row(const QString &name) const;
    bool showsFields() const;
    MenuSection *menuSection() const { return m_menuSection; }

private:
    void rebuild();
    void refresh();

    QPointer<SiteModel> m_model;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_emptyState = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_tomlNote = nullptr;
    MenuSection *m_menuSection = nullptr;
    IssueList *m_formErrors = nullptr;
    QWidget *m_fieldSection = nullptr;
    QVBoxLayout *m_fieldLayout = nullptr;
    std::vector<FieldRow *> m_rows;
    std::optional<CollectionSchema> m_builtSchema;
    std::optional<QString> m_builtEntry;
    // The notes and sections the content was built with.
    QString m_builtSections;
    std::map<QString, QStringList> m_issues;
    std::map<QString, QStringList> m_warnings;
};

} // namespace Ravelsund
