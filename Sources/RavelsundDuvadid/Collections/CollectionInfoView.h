#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace Ravelsund {

class NewRouteSheet;
class SiteModel;

// The overview of one collection in the middle column: its notes, where its
// entries live, its address pattern and the pages under src/pages that serve
// it, with buttons to its entries, its definition, each page file and, for a
// collection without pages, the new-route sheet. Drawn anew from the model's
// overview whenever what it shows changes.
class CollectionInfoView : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionInfoView(SiteModel *model, QWidget *parent = nullptr);

    const QString &collection() const { return m_collection; }
    void setCollection(const QString &name);

    // The new-route sheet while it is shown.
    NewRouteSheet *newRouteSheet() const;
    void setShowNewRoute(bool show);
    bool showNewRoute() const;

    QSize sizeHint() const override { return {380, 600}; }

private:
    void scheduleRefresh();
    void refresh();

    SiteModel *m_model;
    QString m_collection;
    QStackedLayout *m_stack;
    QWidget *m_missing;
    QScrollArea *m_scroll;
    QPointer<NewRouteSheet> m_routeSheet;
    bool m_refreshQueued = false;
};

} // namespace Ravelsund
