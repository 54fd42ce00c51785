#pragma once

#include <QScrollArea>
#include <QStringList>

class QHBoxLayout;

namespace Ravelsund {

// The files attached to the next task as small pictures in a row, each with
// a button that removes it.
class AttachmentStrip : public QScrollArea
{
    Q_OBJECT
public:
    explicit AttachmentStrip(QWidget *parent = nullptr);

    void setFiles(const QStringList &files);
    const QStringList &files() const { return m_files; }

signals:
    void removeRequested(const QString &file);

private:
    QWidget *m_row;
    QHBoxLayout *m_items;
    QStringList m_files;
};

} // namespace Ravelsund
