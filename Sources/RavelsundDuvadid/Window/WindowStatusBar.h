#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ravelsund {

class SiteModel;

// The bar under every detail of the window: the model's status line, as the
// model wrote it. Hidden while there is nothing to say.
class WindowStatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit WindowStatusBar(SiteModel *model, QWidget *parent = nullptr);

    QString statusText() const;
    // The draft summary shown (Git mode), else empty.
    QString gitInfoText() const;
    // The build line (Git mode, while the model has a build phase).
    QString buildText() const;
    QString buildHelp() const;
    QString buildSymbol() const;
    QPushButton *logButton() const { return m_logButton; }
    // "Zugang eingeben …", while the server's refusal holds the transfers.
    QPushButton *accessButton() const { return m_accessButton; }
    // "Noch nicht gesichert …", while the open site lacks its set-up commit.
    QPushButton *setupCommitButton() const { return m_setupButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SiteModel *m_model;
    QLabel *m_status;
    QString m_statusText;
    QLabel *m_gitSymbol;
    QLabel *m_gitInfo;
    // The build line
    QLabel *m_buildSymbol;
    QLabel *m_buildText;
    QPushButton *m_logButton;
    QPushButton *m_accessButton;
    QPushButton *m_setupButton;
};

} // namespace Ravelsund
