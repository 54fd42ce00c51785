#pragma once

#include "Model/SiteFixture.h"
#include "Model/SiteModel.h"
#include "Support/TextFiles.h"
#include "Tooling/CommandOutputSection.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace Ravelsund::Testing {

// A site folder of the test's own (m_root) held by a model, and the readings
// of a tool sheet's rows and buttons.
class ToolSheetFixture : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        m_root = m_folder.filePath("site");
        QDir().mkpath(m_root);
        m_model = makeModel();
        m_model->setRoot(m_root);
    }

    void write(const QString &path, const QString &text) { writeText(m_root + "/" + path, text); }
    // What an install leaves of Astro: the ".bin" entry and the launcher
    // the package's "bin" names, which the preview starts.
    void installAstro()
    {
        write("node_modules/.bin/astro", "#!/bin/sh\n");
        write("node_modules/astro/astro.js", "");
        write("node_modules/astro/package.json", R"({"name":"astro","version":"5.18.2","bin":{"astro":"astro.js"}})");
    }

    // The text of a symbol row, or nothing while it is hidden.
    static std::optional<QString> note(const QWidget *sheet, const QString &name)
    {
        const auto *row = sheet->findChild<QWidget *>(name);
        if (!row || !row->isVisibleTo(sheet))
            return std::nullopt;
        return row->findChild<QLabel *>("text")->text();
    }
    static QPushButton *button(const QWidget *sheet, const QString &name)
    {
        return sheet->findChild<QPushButton *>(name);
    }
    static QString shownOutput(const QWidget *sheet)
    {
        const auto *output = sheet->findChild<CommandOutputSection *>();
        return output && output->isVisibleTo(sheet) ? output->text() : QString();
    }

    QString m_root;
    std::shared_ptr<SiteModel> m_model;
};

} // namespace Ravelsund::Testing
