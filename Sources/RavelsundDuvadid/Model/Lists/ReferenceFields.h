#pragma once

#include "Model/Lists/ReferenceOption.h"

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace Ravelsund {

class SiteModel;

// The reference and image fields of the selected collection: which fields
// hold images, which collection a reference field points to and the
// entries it can choose from. Read from the model's sources and entry
// lists; it keeps nothing itself. The window's model owns it
// (SiteModel::references()).
class ReferenceFields
{
    Q_DECLARE_TR_FUNCTIONS(ReferenceFields)

public:
    explicit ReferenceFields(const SiteModel &model);

    std::optional<std::set<QString>> imageFields() const;
    std::optional<QString> referenceTarget(const QString &field) const;
    QString referenceNote(const QString &field) const;
    std::vector<ReferenceOption> referenceOptions(const QString &collection) const;

private:
    const SiteModel &m_model;
};

} // namespace Ravelsund
