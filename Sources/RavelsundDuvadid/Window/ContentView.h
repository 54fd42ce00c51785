#pragma once

#include "Model/WebsiteAction.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QFileDialog;
class QSplitter;
class QStackedLayout;

namespace Ravelsund {

class OpeningOverlay;
class SiteModel;

// The content of one main window: the empty state while no site is open,
// else the columns of the site (sidebar, list, editor); over everything the
// opening overlay; and the window's own dialogs: the folder chooser and the
// alert "Hinweis". Keeps only view state; the site lives in the model.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);
    ~ContentView() override;

    SiteModel &model() const { return *m_model; }

    // Carries out a Website command in this window.
    void perform(const WebsiteAction &action);

    // The folder chooser of "Ordner öffnen …" is shown.
    bool showImporter() const { return m_showImporter; }
    void setShowImporter(bool show);

    // The three columns of an open site.
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    QWidget *contentColumn() const { return m_contentColumn; }
    QWidget *detailColumn() const { return m_detailColumn; }
    // The inspector: the field form of the selected entry, shown while the
    // user wants it and the selection has fields of its own there.
    QWidget *inspectorColumn() const { return m_inspectorColumn; }
    bool inspectorApplies() const;
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    // The help text of the toolbar button "Felder".
    QString inspectorHelp() const;
    QSplitter *splitView() const { return m_split; }
    OpeningOverlay *openingOverlay() const { return m_overlay; }
    QFileDialog *folderChooser() const { return m_importer; }

signals:
    void showImporterChanged();
    void inspectorChanged();

private:
    void showRootState();
    void showInspectorState();
    void takeRequestedAction();
    void presentErrorMessage();
    // Runs work for this window; its failure becomes the model's message.
    void launch(QCoro::Task<> task);
    QCoro::Task<> openRecent(QString path);

    std::shared_ptr<SiteModel> m_model;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QSplitter *m_split;
    QWidget *m_sidebarColumn;
    QWidget *m_contentColumn;
    QWidget *m_detailColumn;
    QWidget *m_inspectorColumn;
    bool m_showInspector = true;
    OpeningOverlay *m_overlay;
    QFileDialog *m_importer = nullptr;
    bool m_showImporter = false;
    bool m_alertShown = false;
};

} // namespace Ravelsund
