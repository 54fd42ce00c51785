#pragma once

#include "Model/Menus/MenuPlace.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ravelsund {

class SiteModel;

// The sheet for a new entry of a collection: title and short name, a folder
// where the collection reads subfolders, a menu place, and where the file
// will be created. "Anlegen" closes it and leaves the rest to the model.
class NewEntrySheet : public QDialog
{
    Q_OBJECT
public:
    NewEntrySheet(SiteModel *model, QString collection, QString initialFolder, QWidget *parent = nullptr);

    const QString &collection() const { return m_collection; }
    QString title() const;
    void setTitle(const QString &title);
    QString slug() const;
    // As the user types into the short-name field: the title no longer
    // changes it afterwards.
    void editSlug(const QString &slug);
    QString parentFolder() const;
    void setParentFolder(const QString &folder);
    void setNewFolder(const QString &folder);
    QString cleanFolder() const;
    bool folderIsNew() const;
    // The entry's path inside the collection's folder, for today.
    QString path() const;
    std::optional<QString> slugMessage() const;
    bool newFolderIsValid() const;
    bool showsFolderSection() const;
    bool showsMenuSection() const;
    const std::vector<MenuPlace> &menuParents() const { return m_menuParents; }
    void setMenuID(const std::optional<QString> &id);
    // The summary line "Wird angelegt als …".
    QString summary() const;
    bool canCreate() const;
    // "Anlegen".
    void create();

    static bool isValidSlug(const QString &slug);

signals:
    // The menu places have been read.
    void menuParentsLoaded();

private:
    void refresh();
    QCoro::Task<> loadMenuParents();

    SiteModel *m_model;
    QString m_collection;
    bool m_slugEdited = false;
    std::vector<MenuPlace> m_menuParents;
    QStringList m_folders;

    QLineEdit *m_title;
    QLineEdit *m_slug;
    QWidget *m_slugMessage;
    QWidget *m_folderSection;
    QComboBox *m_parent;
    QLineEdit *m_newFolder;
    QWidget *m_newFolderMessage;
    QLabel *m_folderFooter;
    QWidget *m_menuSection;
    QComboBox *m_menu;
    QLabel *m_summary;
    QPushButton *m_create;
};

} // namespace Ravelsund
