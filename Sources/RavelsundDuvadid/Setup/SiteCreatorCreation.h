#pragma once

#include "Setup/SiteCreation.h"

#include <memory>
#include <stop_token>

namespace Ravelsund {

class SiteCreator;

// The setup wizard's site creation over the application's site creator: a
// new site from the blog template, without components.
class SiteCreatorCreation : public SiteCreation
{
    Q_OBJECT
public:
    // stop: the window's stop token; the creation's commands end with it.
    explicit SiteCreatorCreation(std::stop_token stop, QObject *parent = nullptr);

    QCoro::Task<> create(QString name, QString parent, bool keepSamples) override;
    State state() const override;
    QStringList log() const override;

private:
    // Shared with a running creation, which keeps it alive should the
    // wizard go first.
    std::shared_ptr<SiteCreator> m_creator;
};

} // namespace Ravelsund
