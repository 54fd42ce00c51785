#pragma once

#include "Collections/CollectionScaffold.h"
#include "Model/Scaffolding/NewCollectionResult.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <set>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace Ravelsund {

class CodeArea;
class SiteModel;

// The sheet in which a new content collection is named, given a storage
// kind and starting fields, previewed as the text the configuration gets,
// and created. A configuration that cannot be changed safely turns the
// sheet into the code to paste by hand.
class NewCollectionSheet : public QDialog
{
    Q_OBJECT
public:
    explicit NewCollectionSheet(SiteModel *model, QWidget *parent = nullptr);

    // The plan of what is typed and chosen now.
    CollectionScaffold::Plan plan() const;
    // The text the preview shows.
    QString previewText() const;
    bool canCreate() const;
    bool running() const { return m_running; }
    const std::optional<NewCollectionResult> &result() const { return m_result; }

    // "Anlegen".
    void create();

    void reject() override;

private:
    static QCoro::Task<> createCollection(QPointer<NewCollectionSheet> sheet, SiteModel *model,
                                          CollectionScaffold::Plan plan, QString firstTitle);
    void kindChanged();
    void fillTemplates();
    void refresh();
    void showSnippet();

    SiteModel *m_model;
    std::set<QString> m_taken;
    bool m_running = false;
    std::optional<NewCollectionResult> m_result;

    QStackedWidget *m_pages;
    QWidget *m_form;
    QLineEdit *m_name;
    QLabel *m_problem;
    QComboBox *m_kind;
    QComboBox *m_template;
    QLineEdit *m_firstTitle;
    QLabel *m_configFile;
    CodeArea *m_preview;
    QLabel *m_failure;
    QWidget *m_busy;
    QLabel *m_status;
    QPushButton *m_cancel;
    QPushButton *m_create;

    QWidget *m_snippet;
    QLabel *m_reason;
    QLabel *m_snippetFile;
    CodeArea *m_code;
    QPushButton *m_openFile;
    QPushButton *m_close;
};

} // namespace Ravelsund
