#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QListView;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace Ravelsund {

class AttachmentStrip;
class ChangesBox;
class ContentUnavailableView;
class PermissionBox;
class PromptField;
class SiteModel;
class TranscriptDelegate;
class TranscriptModel;

// The window's panel for the assistant: which part of the site it works on
// and with which model, the conversation, the files it changed, its
// permission questions, the attached files and the task input. Keeps only
// view state; the conversation belongs to the site model and outlives the
// panel.
class ClaudePanel : public QWidget
{
    Q_OBJECT
public:
    explicit ClaudePanel(SiteModel *model, QWidget *parent = nullptr);
    ~ClaudePanel() override;

    // ---- Scope ----
    // A collection can be the scope.
    bool canChoose() const;
    // The scope is the whole website.
    bool siteWide() const;
    // The scope's collection; none for the whole website.
    std::optional<QString> collection() const;

    // ---- Input ----
    QString prompt() const;
    void setPrompt(const QString &text);
    const QStringList &attachments() const { return m_attachments; }
    // Sends the task in the field with the attachments; refuses (keeping
    // the text) while running and without a scope.
    void send();
    // Attaches the local files among the addresses (web addresses are
    // refused, files attached already stay once). True when at least one
    // local file was among them.
    bool attach(const QList<QUrl> &urls);
    void removeAttachment(const QString &file);
    // Opens an address from an answer: only http(s), through the workspace.
    void openLink(const QUrl &url);
    // The discard confirmation's message.
    QString discardMessage() const;

    // ---- Parts (for tests and the window) ----
    QLabel *subtitleLabel() const { return m_subtitle; }
    QToolButton *collectionSegment() const { return m_collectionSegment; }
    QToolButton *websiteSegment() const { return m_websiteSegment; }
    QComboBox *modelPicker() const { return m_modelPicker; }
    QToolButton *newConversationButton() const { return m_newConversation; }
    QListView *transcriptView() const { return m_transcript; }
    TranscriptModel *transcript() const { return m_rows; }
    TranscriptDelegate *transcriptDelegate() const { return m_delegate; }
    ContentUnavailableView *unavailableView() const { return m_unavailable; }
    bool isUnavailable() const;
    ChangesBox *changesBox() const { return m_changes; }
    PermissionBox *permissionBox() const { return m_permission; }
    AttachmentStrip *attachmentStrip() const { return m_strip; }
    PromptField *promptField() const { return m_prompt; }
    QToolButton *attachButton() const { return m_attach; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *stopButton() const { return m_stop; }
    // The file chooser for attachments while it is shown.
    QWidget *fileChooser() const;

    // The model choices: stored value and title.
    static QList<std::pair<QString, QString>> modelChoices();

signals:
    // A drop hover starts or ends (the outline is shown meanwhile).
    void dropTargetedChanged(bool targeted);

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshInput();
    void scrollDown();
    void chooseScope(bool wide);
    void pickFiles();
    void confirmDiscard();
    void setDropTargeted(bool targeted);
    void setAttachments(QStringList files);

    SiteModel *m_model;
    QStringList m_attachments;
    bool m_dropTargeted = false;
    int m_itemCount = 0;

    QLabel *m_subtitle;
    QToolButton *m_collectionSegment;
    QToolButton *m_websiteSegment;
    QComboBox *m_modelPicker;
    QToolButton *m_newConversation;
    QStackedWidget *m_stack;
    ContentUnavailableView *m_unavailable;
    QWidget *m_working;
    QListView *m_transcript;
    TranscriptModel *m_rows;
    TranscriptDelegate *m_delegate;
    ChangesBox *m_changes;
    PermissionBox *m_permission;
    AttachmentStrip *m_strip;
    PromptField *m_prompt;
    QToolButton *m_attach;
    QToolButton *m_send;
    QToolButton *m_stop;
    QWidget *m_dropOutline;
    QTimer *m_indicator;
    QWidget *m_chooser = nullptr;
};

} // namespace Ravelsund
