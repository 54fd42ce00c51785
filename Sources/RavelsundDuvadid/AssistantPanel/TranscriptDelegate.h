#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QUrl>

#include <memory>

class QTextDocument;

namespace Ravelsund {

// Draws the rows of the assistant's transcript in the styles of their kind.
// Heights are measured once per row text and width and kept, so a growing
// answer measures only its own row again. Texts the user may select open a
// read-only editor on click; links in answers are handed out, never opened
// here.
class TranscriptDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TranscriptDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The address of the link at a point of a row (view coordinates), or none.
    QUrl linkAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &point) const;
    // How many row texts were laid out to measure them (benchmarks).
    int measurements() const { return m_measurements; }
    // The running row's indicator turns.
    void advanceIndicator() { m_angle = (m_angle + 30) % 360; }

    // Fonts by text style.
    static QFont bodyFont();
    static QFont captionFont();
    static QFont calloutFont();

signals:
    void linkActivated(const QUrl &url);

private:
    struct Measured
    {
        int width = 0;
        size_t textHash = 0;
        int height = 0;
    };
    // The rectangle of the row's text inside the row.
    QRect textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    std::unique_ptr<QTextDocument> document(const QModelIndex &index, const QPalette &palette, int width) const;
    int viewWidth(const QStyleOptionViewItem &option) const;

    mutable QHash<QString, Measured> m_sizes;
    mutable int m_measurements = 0;
    int m_angle = 0;
};

} // namespace Ravelsund
