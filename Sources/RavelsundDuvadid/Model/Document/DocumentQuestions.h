#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ravelsund {

// The questions the window asks about an open document whose file another
// program changed or removed, over the window they belong to. The window's
// model owns it (SiteModel::questions()).
class DocumentQuestions
{
    Q_DECLARE_TR_FUNCTIONS(DocumentQuestions)

public:
    // The window over which the model asks its questions.
    void setWindow(QWidget *window) { m_window = window; }
    QWidget *window() const { return m_window.data(); }

    enum class DiskAnswer { reload, overwrite, cancel };
    enum class GoneAnswer { recreate, discard, cancel };
    // Whether to read the file again or to overwrite the other version.
    QCoro::Task<DiskAnswer> askAboutChangeOnDisk(QString title);
    // Whether to save the edits anew where the file was, or to drop them.
    QCoro::Task<GoneAnswer> askAboutDeletionOnDisk(QString title);

private:
    QPointer<QWidget> m_window;
};

} // namespace Ravelsund
