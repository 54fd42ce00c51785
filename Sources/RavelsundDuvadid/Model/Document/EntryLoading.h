#pragma once

#include "Foundation/WriteEqual.h"

#include <QObject>

class QTimer;

namespace Ravelsund {

// Whether the editor shows that the selected entry is still loading: only
// once a load has run for a moment, so a quick one shows nothing, and
// until the last of the loads running together ended. The window's model
// owns it (SiteModel::entryLoading()).
class EntryLoading : public QObject
{
    Q_OBJECT

public:
    explicit EntryLoading(QObject *parent = nullptr);
    ~EntryLoading() override;

    bool visible() const { return m_visible; }
    void setVisible(bool value) { Ravelsund::writeEqual(this, m_visible, value, &EntryLoading::visibleChanged); }
    // A load of the selected entry begins, or ends.
    void begin();
    void end();

signals:
    void visibleChanged();

private:
    bool m_visible = false;
    int m_activeLoads = 0; // plain
    QTimer *m_timer = nullptr;
};

} // namespace Ravelsund
