#pragma once

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ravelsund {

class SiteModel;

// The sheet that gives a project file or folder a new name inside its
// folder, checked while the user types, with the consequences it has.
class RenameSheet : public QDialog
{
    Q_OBJECT
public:
    RenameSheet(SiteModel *model, QString path, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    QString name() const;
    void setName(const QString &name);
    // The new path as typed (not trimmed).
    QString newPath() const;
    std::optional<QString> problem() const;
    // The file would get another extension (never for folders).
    bool extensionChanged() const;
    bool canRename() const;
    // "Umbenennen": closes the sheet when the item has the name.
    void rename();

private:
    void refresh();
    QCoro::Task<> renameNow();

    SiteModel *m_model;
    QString m_path;
    bool m_isFolder;
    bool m_running = false;
    QLineEdit *m_name;
    QWidget *m_problem;
    QWidget *m_extension;
    QWidget *m_pageNote;
    QPushButton *m_rename;
};

} // namespace Ravelsund
