#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace Ravelsund {

class PublishProblemsSheet;
class SiteModel;

// Shows the sheets of a publication over a window: the problems sheet while
// the model holds publish problems, the warnings sheet while it holds
// publish warnings. A list cleared elsewhere closes its sheet.
class PublishSheets : public QObject
{
    Q_OBJECT

public:
    PublishSheets(std::shared_ptr<SiteModel> model, QWidget *window);

    PublishProblemsSheet *problemsSheet() const;
    PublishProblemsSheet *warningsSheet() const;

private:
    void present(bool warnings);

    std::shared_ptr<SiteModel> m_model;
    QWidget *m_window;
    QPointer<PublishProblemsSheet> m_problems;
    QPointer<PublishProblemsSheet> m_warnings;
};

} // namespace Ravelsund
