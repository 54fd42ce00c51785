#pragma once

#include "Components/ComponentInfo.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QFont;
class QLabel;

namespace Ravelsund {

// One component in a list: its name in medium weight, below it its summary
// (or, without one, its path) in at most two secondary caption lines, cut
// with "…". The check-box style puts a box before the texts that the whole
// row ticks; the library window's list draws the same texts through
// ComponentRowDelegate.
class ComponentRow : public QWidget
{
    Q_OBJECT
public:
    enum class Style { plain, checkBox };

    explicit ComponentRow(const ComponentInfo &info, QWidget *parent = nullptr);
    ComponentRow(const ComponentInfo &info, Style style, QWidget *parent = nullptr);

    const ComponentInfo &info() const { return m_info; }
    // The box of the check-box style; nullptr for a plain row.
    QCheckBox *checkBox() const { return m_checkBox; }
    // The caption's lines as shown at the row's width.
    QStringList captionShown() const { return m_lines; }

    // The second line: the summary, else the path.
    static QString caption(const ComponentInfo &info);
    // The text cut to at most two lines of the width: wrapped at word
    // boundaries (anywhere in a long word), the second line elided at its
    // end when text remains.
    static QStringList captionLines(const QString &text, const QFont &font, int width);
    static QFont nameFont(const QFont &base);
    static QFont captionFont(const QFont &base);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int textWidth(int rowWidth) const;
    void layoutCaption();

    ComponentInfo m_info;
    QCheckBox *m_checkBox = nullptr;
    QLabel *m_name;
    QLabel *m_caption;
    QStringList m_lines;
};

} // namespace Ravelsund
