#pragma once

#include "Model/Menus/MenuPlace.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

class SiteModel;

// The section "Menü" of the field form: where the selected entry is linked
// from the site's navigation menus (with buttons to show such an item in its
// menu or to remove it), and a place to add it as the last item under.
// Everything is read from the model; the only state of its own is the place
// chosen in the picker.
class MenuSection : public QWidget
{
    Q_OBJECT

public:
    explicit MenuSection(SiteModel *model, QWidget *parent = nullptr);

    void refresh();

    // The identifier of the place chosen in "Aufnehmen unter", if any.
    const std::optional<QString> &targetID() const { return m_targetID; }
    void setTargetID(std::optional<QString> id);
    // Adds the entry under the chosen place ("Ins Menü").
    void addToChosenPlace();
    // Shows a menu item in its menu: the menu is selected (after saving
    // unsaved edits) with the item pending for the tree editor.
    void showInMenu(const MenuPlace &place);

private:
    void rebuild();
    void refreshState();
    QLabel *note(const QString &text);

    QPointer<SiteModel> m_model;
    std::optional<QString> m_targetID;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_body = nullptr;
    QComboBox *m_targets = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_addNote = nullptr;
    QWidget *m_draftWarning = nullptr;
    QList<QWidget *> m_removeButtons;
    // What the section's structure was built from.
    QStringList m_builtFrom;
};

} // namespace Ravelsund
