#pragma once

#include <QScrollArea>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ravelsund {

class MediaThumbnail;
class SiteModel;

// One media file of the site in the editor column: a large thumbnail, its
// name and path, where it comes from and how entries include it, the entries
// that use it (a click opens one, saving the open entry first), and the
// buttons to open it or show it in the file manager.
class MediaDetailView : public QScrollArea
{
    Q_OBJECT

public:
    MediaDetailView(SiteModel *model, QWidget *parent = nullptr);

    void setPath(const QString &path);
    const QString &path() const { return m_path; }

    MediaThumbnail *thumbnail() const { return m_thumbnail; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *pathLabel() const { return m_pathLabel; }
    QLabel *originLabel() const { return m_origin; }
    QLabel *heading() const { return m_heading; }
    // The buttons of the entries using the file, in order.
    QList<QPushButton *> entryButtons() const;
    QWidget *buttonRow() const { return m_buttons; }
    // Opens the entry (through the selection change that saves first).
    void openEntry(const QString &entryPath);

private:
    void refresh();

    SiteModel *m_model;
    QString m_path;
    MediaThumbnail *m_thumbnail;
    QLabel *m_name;
    QLabel *m_pathLabel;
    QLabel *m_originIcon;
    QLabel *m_origin;
    QLabel *m_heading;
    QWidget *m_users;
    QVBoxLayout *m_userRows;
    QWidget *m_buttons;
};

} // namespace Ravelsund
