#pragma once

#include <QWidget>

class QScrollArea;

namespace Ravelsund {

class FieldKind;
class SiteModel;

// The fields of one collection's schema in the editor column: each with its
// German kind, whether it is required, and whether it holds an image.
class CollectionFieldsView : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionFieldsView(SiteModel *model, QWidget *parent = nullptr);

    const QString &collection() const { return m_collection; }
    void setCollection(const QString &name);

    // A field kind in German; nested kinds read as one phrase.
    static QString describe(const FieldKind &kind);

private:
    void scheduleRefresh();
    void refresh();

    SiteModel *m_model;
    QString m_collection;
    QScrollArea *m_scroll;
    bool m_refreshQueued = false;
};

} // namespace Ravelsund
