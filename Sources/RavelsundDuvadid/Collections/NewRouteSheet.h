#pragma once

#include "Collections/LayoutProps.h"
#include "Collections/RouteScaffold.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QMap>

#include <optional>

class QCheckBox;
class QComboBox;
class QScrollArea;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Ravelsund {

class CodeArea;
class SiteModel;

// The sheet that makes the route pages of one collection: a layout is
// chosen, each of its props gets a field of the collection, an overview page
// may be added, and the pages' text is shown before they are written.
class NewRouteSheet : public QDialog
{
    Q_OBJECT
public:
    NewRouteSheet(SiteModel *model, QString collection, QWidget *parent = nullptr);

    const QString &collection() const { return m_collection; }
    // The chosen layout ("" for none); choosing preselects the fields.
    const QString &chosenLayout() const { return m_layout; }
    void chooseLayout(const QString &layout);
    // Prop name to field name ("" for none).
    const QMap<QString, QString> &mapping() const { return m_mapping; }
    void setField(const QString &prop, const QString &field);

    std::vector<Field> fields() const;
    std::optional<LayoutProps> props() const;
    QStringList missing(const std::optional<LayoutProps> &props) const;
    std::optional<QString> indexBlocker(const std::optional<LayoutProps> &props) const;
    std::optional<QString> warning(const LayoutProps::Prop &prop) const;
    // The fields the prop's picker offers: those whose type fits the prop's.
    std::vector<Field> offeredFields(const LayoutProps::Prop &prop) const;
    // Why the picker leaves fields out, and which (name and type of each);
    // nothing when it offers all.
    std::optional<std::pair<QString, QString>> unofferedNote(const LayoutProps::Prop &prop) const;
    RouteScaffold::Plan plan(const std::optional<LayoutProps> &props) const;
    QString previewText(const std::optional<LayoutProps> &props) const;
    bool canCreate(const std::optional<LayoutProps> &props) const;
    bool running() const { return m_running; }
    const std::optional<QString> &failure() const { return m_failure; }

    // "Anlegen".
    void create();
    void reject() override;

private:
    static QCoro::Task<> createRoute(QPointer<NewRouteSheet> sheet, SiteModel *model, RouteScaffold::Plan plan);
    void preselect();
    bool isImageField(const QString &name) const;
    void refresh();
    void fitHeight();
    void rebuildProps(const std::optional<LayoutProps> &props);

    SiteModel *m_model;
    QString m_collection;
    QString m_layout;
    QMap<QString, QString> m_mapping;
    bool m_withIndex = false;
    QString m_indexTitle;
    bool m_running = false;
    std::optional<QString> m_failure;
    // The props the rows were built for.
    std::optional<std::vector<LayoutProps::Prop>> m_rowsFor;

    QComboBox *m_layoutPicker;
    QWidget *m_slotWarning;
    QLabel *m_collectionData;
    QWidget *m_propsSection;
    QVBoxLayout *m_propRows;
    QWidget *m_indexSection;
    QCheckBox *m_indexToggle;
    QLabel *m_indexBlocker;
    QLineEdit *m_indexTitleField;
    CodeArea *m_preview;
    QScrollArea *m_form = nullptr;
    QLabel *m_missing;
    QLabel *m_failureLabel;
    QWidget *m_busy;
    QPushButton *m_cancel;
    QPushButton *m_create;
};

} // namespace Ravelsund
