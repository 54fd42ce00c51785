#pragma once

#include "ProjectModel/ProjectFiles+Templates.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ravelsund {

class SiteModel;

// The sheet that asks for a new project file or folder in one folder of the
// site: the kind (a template), the name, and what the name becomes.
class NewFileSheet : public QDialog
{
    Q_OBJECT
public:
    NewFileSheet(SiteModel *model, QString folder, QWidget *parent = nullptr);

    const QString &folder() const { return m_folder; }
    ProjectFiles::Template kind() const;
    void setKind(ProjectFiles::Template kind);
    QString name() const;
    void setName(const QString &name);
    // The file name with the template's extension, and its site path.
    QString fileName() const;
    QString path() const;
    // Why the name cannot be used; nothing when it can (or is empty).
    std::optional<QString> problem() const;
    bool canCreate() const;
    // "Anlegen": closes the sheet when the item was created.
    void create();

private:
    void refresh();
    QCoro::Task<> createNow();

    SiteModel *m_model;
    QString m_folder;
    bool m_running = false;
    QLabel *m_title;
    QComboBox *m_kind;
    QLabel *m_nameLabel;
    QLineEdit *m_name;
    QWidget *m_pathRow;
    QLabel *m_path;
    QWidget *m_problem;
    QWidget *m_pageNote;
    QWidget *m_pageHint;
    QPushButton *m_create;
};

} // namespace Ravelsund
