#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace Ravelsund {

class MediaThumbnail;

// The large preview of a file of a list ("Großansicht"): a picture, a PDF's
// first page or an SVG fitted into the window, any other file its icon with
// a button to open it. ←/→ step through the files of the list. A window of
// its own, closed with Escape or its close button.
class MediaLargePreview : public QDialog
{
    Q_OBJECT

public:
    MediaLargePreview(QStringList files, int current, QWidget *parent = nullptr);

    const QString &currentFile() const { return m_files.at(m_current); }
    int currentIndex() const { return m_current; }
    void step(int by);
    MediaThumbnail *thumbnail() const { return m_thumbnail; }
    QPushButton *openButton() const { return m_open; }

    // Files shown as pictures; any other shows its icon with "Öffnen".
    static bool hasPicture(const QString &file);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCurrent();

    QStringList m_files;
    int m_current;
    MediaThumbnail *m_thumbnail;
    QLabel *m_name;
    QPushButton *m_open;
};

} // namespace Ravelsund
