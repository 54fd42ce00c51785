#pragma once

#include "Components/ComponentInfo.h"
#include "Platform/RunningQuestion.h"
#include "Setup/SiteCreator.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace Ravelsund {

class SiteModel;

// The sheet in which a new website is made from the Astro blog template: a
// name, the folder it goes into, whether the sample posts stay, and
// components from the library. It runs the site creator, shows its steps
// and output, and opens the new site in the window once it is ready.
class NewSiteSheet : public QDialog, public RunningQuestion
{
    Q_OBJECT
public:
    explicit NewSiteSheet(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);

    // The folder a new site goes into by default: "newSite.parent", else the
    // folder that holds "lastSite", else "Sites" in the home folder. Not
    // checked.
    static QString defaultParent();

    SiteCreator &creator() const { return *m_creator; }
    QString parentFolder() const { return m_parent; }
    void setParentFolder(const QString &folder);
    // The path of the site folder that would be made ("…" in place of the
    // name while it gives no folder name).
    QString folderText() const;
    const std::vector<ComponentInfo> &library() const { return m_library; }
    // The chosen component paths in library order.
    QStringList chosenComponents() const;
    bool canCreate() const;
    // The symbol a step shows in the progress list while the creator is in
    // the given state.
    static QString symbol(const SiteCreator::State &state, SiteCreator::Step step);
    // What the sheet says before a run about the Node it found, when new
    // sites cannot be made with it; empty otherwise.
    QString nodeHint() const;
    // The number of log lines the sheet shows.
    static constexpr int shownLogLines = 60;

    // "Ändern …": the folder panel.
    void chooseParent();
    // "Anlegen".
    void create();

    void reject() override;
    std::optional<QString> runningQuestion() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> checkNode(QPointer<NewSiteSheet> sheet);
    static QCoro::Task<> createSite(QPointer<NewSiteSheet> sheet, std::shared_ptr<SiteCreator> creator,
                                    std::shared_ptr<SiteModel> model, QString name, QString parent, bool keepSamples,
                                    QStringList components, QString library);
    void fillComponents(QVBoxLayout *into);
    void fitComponentList(bool withProgress);
    void refresh();
    void refreshFolder();
    void refreshProgress();
    void refreshLog();
    bool running() const;

    std::shared_ptr<SiteModel> m_model;
    std::shared_ptr<SiteCreator> m_creator;
    QString m_parent;
    std::vector<ComponentInfo> m_library;
    QSet<QString> m_chosen;

    QWidget *m_form;
    QLineEdit *m_name;
    QLabel *m_folder;
    QPushButton *m_change;
    QComboBox *m_template;
    QCheckBox *m_keepSamples;
    QWidget *m_componentSection = nullptr;
    QScrollArea *m_componentList = nullptr;
    QList<QLabel *> m_footers;
    QWidget *m_nodeNote;
    bool m_nodeChecked = false;
    QWidget *m_progressSection;
    std::vector<std::pair<SiteCreator::Step, QWidget *>> m_stepRows;
    QPlainTextEdit *m_log;
    QWidget *m_failure;
    QPushButton *m_cancel;
    QPushButton *m_create;
};

} // namespace Ravelsund
