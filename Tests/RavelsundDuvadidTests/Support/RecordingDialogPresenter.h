#pragma once

#include "Platform/DialogPresenter.h"

#include <QList>
#include <QStringList>

// A presenter that records every alert and answers with the button whose
// text comes next in `answers` (dismissed, -1, when none is left or the
// text names no button). Installed for its lifetime.
class RecordingDialogPresenter final : public Ravelsund::DialogPresenter
{
public:
    RecordingDialogPresenter() { Ravelsund::DialogPresenter::setShared(this); }
    ~RecordingDialogPresenter() override { Ravelsund::DialogPresenter::setShared(nullptr); }

    QCoro::Task<int> present(QWidget *, Ravelsund::AlertRequest request) override
    {
        requests.append(request);
        if (answers.isEmpty())
            co_return -1;
        const QString text = answers.takeFirst();
        for (int i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i].text == text)
                co_return i;
        co_return -1;
    }

    QList<Ravelsund::AlertRequest> requests;
    QStringList answers;
};
