#pragma once

#include "Components/ComponentInfo.h"
#include "Platform/AlertRequest.h"

#include <QCoroTask>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QFileDialog;
class QListView;
class QScrollArea;
class QStackedWidget;
class QStandardItemModel;
class QToolBar;

namespace Ravelsund {

class ComponentInfoView;
class ContentUnavailableView;

// The window "Komponenten-Bibliothek": the components of the library folder
// that all sites share, the details of the selected one, taking components
// in from a site folder, moving one with the files only it needs to the
// trash, showing the library in the file manager, reloading. It belongs to
// no site. The list is read when the window is made, on "Neu laden", after a
// removal, when a transfer reports its end through reload(), and when the
// library folder setting changes; nothing watches the folder itself.
class ComponentLibraryWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit ComponentLibraryWindow(QWidget *parent = nullptr);
    ~ComponentLibraryWindow() override;

    // What a chosen site folder (one that holds src/components) leads to:
    // by default the transfer sheet into the library, which reloads the list
    // when it has copied; tests replace it.
    using IntakeHook = std::function<void(const QString &siteRoot)>;
    void setIntakeHook(IntakeHook hook) { m_intakeHook = std::move(hook); }

    // Reads the list anew and rebuilds the details; the selection stays
    // when its component is still there, else the first one is selected.
    void reload();

    const std::vector<ComponentInfo> &components() const { return m_components; }
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &path);
    // The folder the window shows, as its title line names it.
    QString libraryFolder() const { return m_libraryFolder; }
    int reloadCount() const { return m_reload; }

    // What the removal question says of the component.
    static QString removalMessage(const ComponentInfo &info, const QString &library);

    // The toolbar's commands.
    void chooseProject();
    void confirmRemoval();
    void revealInFileManager();
    // The folder chooser's answer: the transfer for a site folder with
    // src/components, else the alert saying it has none.
    void takeFolder(const QString &folder);

    QListView *list() const { return m_list; }
    ContentUnavailableView *emptyLibrary() const { return m_empty; }
    ContentUnavailableView *noSelection() const { return m_noSelection; }
    ComponentInfoView *infoView() const;
    QFileDialog *folderChooser() const;
    QAction *intakeAction() const { return m_intake; }
    QAction *removeAction() const { return m_remove; }
    QAction *revealAction() const { return m_reveal; }
    QAction *reloadAction() const { return m_reloadAction; }

private:
    void load();
    void showList();
    void showDetail();
    void updateActions();
    void showMessage(const QString &text);
    static QCoro::Task<> presentAlert(QPointer<ComponentLibraryWindow> window, AlertRequest alert);
    QCoro::Task<> askAndRemove(ComponentInfo info);
    void remove(const ComponentInfo &info);
    const ComponentInfo *selectedComponent() const;

    IntakeHook m_intakeHook;
    QString m_libraryFolder;
    std::vector<ComponentInfo> m_components;
    std::optional<QString> m_selection;
    int m_reload = 0;
    bool m_asking = false;

    QToolBar *m_toolbar;
    QAction *m_intake;
    QAction *m_remove;
    QAction *m_reveal;
    QAction *m_reloadAction;
    QStackedWidget *m_sidebar;
    ContentUnavailableView *m_empty;
    QListView *m_list;
    QStandardItemModel *m_model;
    QStackedWidget *m_detail;
    ContentUnavailableView *m_noSelection;
    QScrollArea *m_scroll;
    QPointer<ComponentInfoView> m_info;
    QPointer<QFileDialog> m_chooser;
};

} // namespace Ravelsund
