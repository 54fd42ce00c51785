#pragma once

#include "Model/SiteFixture.h"
#include "Model/SiteModel.h"
#include "Support/TextFiles.h"

#include <QLabel>
#include <QWidget>

namespace Ravelsund::Testing {

// A site folder whose model state is set directly (no opening), so the
// views' cases need no script engine and no Astro.
class CollectionViewFixture : public SiteFixture
{
protected:
    static Field field(QString name, FieldKind kind, bool required = false)
    {
        return Field(std::move(name), std::move(kind), required, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, false);
    }

    static CollectionSchema schema(QString name, std::vector<Field> fields = {})
    {
        CollectionSchema result;
        result.name = std::move(name);
        result.fields = std::move(fields);
        return result;
    }

    void setUpSite(SiteModel &model)
    {
        m_root = m_folder.filePath("site");
        QDir().mkpath(m_root);
        model.setRoot(m_root);
    }

    void write(const QString &path, const QString &text) { writeText(m_root + "/" + path, text); }

    static QString textOf(const QWidget *parent, const QString &name)
    {
        const auto *label = parent->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    QString m_root;
};

} // namespace Ravelsund::Testing
