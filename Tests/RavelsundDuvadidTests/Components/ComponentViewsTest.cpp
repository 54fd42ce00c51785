// A component's row (plain and with its check box) and its details over a
// small component tree.
#include "Components/ComponentInfoView.h"
#include "Components/ComponentParser.h"
#include "Components/ComponentRow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

void put(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    file.write(bytes);
}

QStringList labelTexts(const QWidget &view, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : view.findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

TEST(ComponentRow, theSecondLineIsTheSummaryCutToTwoLinesElseThePath)
{
    ComponentInfo bare;
    bare.name = "Logo";
    bare.path = "components/Logo.astro";
    ComponentRow plain(bare);
    plain.show();
    plain.resize(240, plain.heightForWidth(240));
    EXPECT_EQ(plain.findChild<QLabel *>("componentName")->text(), "Logo");
    EXPECT_EQ(plain.captionShown(), QStringList{"components/Logo.astro"});
    EXPECT_FALSE(plain.checkBox());

    ComponentInfo long_ = bare;
    long_.summary = QString("Ein Kopfbereich mit Bild, Titel und Untertitel, der auf jeder Seite oben steht, "
                            "dazu ein Knopf, der zur Anmeldung führt, und ein Hinweis auf neue Beiträge, die seit dem letzten "
                            "Besuch erschienen sind, samt ihrer Anzahl und dem Datum des jüngsten.");
    ComponentRow cut(long_);
    cut.show();
    cut.resize(240, cut.heightForWidth(240));
    ASSERT_EQ(cut.captionShown().size(), 2);
    EXPECT_TRUE(cut.captionShown()[1].endsWith(QStringLiteral("…")));
    EXPECT_TRUE(long_.summary->startsWith(cut.captionShown()[0]));
    EXPECT_EQ(cut.findChild<QLabel *>("componentCaption")->toolTip(), *long_.summary);
    EXPECT_GT(cut.heightForWidth(240), plain.heightForWidth(240));
    // Wide enough, the whole summary shows and needs no tool tip.
    cut.resize(3000, cut.heightForWidth(3000));
    EXPECT_EQ(cut.captionShown(), QStringList{*long_.summary});
    EXPECT_EQ(cut.findChild<QLabel *>("componentCaption")->toolTip(), QString());
}

TEST(ComponentRow, theCheckBoxStyleTicksFromTheWholeRow)
{
    ComponentInfo info;
    info.name = "Card";
    info.path = "components/Card.astro";
    ComponentRow row(info, ComponentRow::Style::checkBox);
    row.resize(260, row.heightForWidth(260));
    row.show();
    ASSERT_TRUE(row.checkBox());
    EXPECT_FALSE(row.checkBox()->isChecked());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_TRUE(row.checkBox()->isChecked());
    // A click on the box itself ticks once, not twice.
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_FALSE(row.checkBox()->isChecked());
    row.checkBox()->setEnabled(false);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_FALSE(row.checkBox()->isChecked());
    EXPECT_GT(row.findChild<QLabel *>("componentName")->x(), row.checkBox()->x());
}

class ComponentInfoViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        put(m_tree.path(), "components/Plain.astro", "---\n---\n<hr />");
        put(m_tree.path(), "components/Card.astro",
            "---\n/** Eine Karte für Beiträge,\n * mit Titel. */\nimport { format } from '../lib/format';\n"
            "import { useState } from 'react';\nimport clsx from 'clsx';\nimport Nope from './Nope.astro';\n"
            "import { getCollection } from 'astro:content';\n"
            "interface Props {\n  /** Überschrift der Karte */\n  title?: string;\n  count: number;\n}\n"
            "const { title, count = 3 } = Astro.props;\nconst posts = await getCollection('blog');\n---\n<article />");
        put(m_tree.path(), "lib/format.ts", "export const format = 1;");
    }

    ComponentInfo parsed(const QString &path)
    {
        QFile file(m_tree.path() + u'/' + path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return ComponentParser::parse(QString::fromUtf8(file.readAll()), path);
    }

    QTemporaryDir m_tree;
};

TEST_F(ComponentInfoViewTest, aComponentWithoutPropsOrImports)
{
    ComponentInfoView view(parsed("components/Plain.astro"), m_tree.path(), {});
    EXPECT_EQ(labelTexts(view, "name"), QStringList{"Plain"});
    EXPECT_EQ(labelTexts(view, "path"), QStringList{"components/Plain.astro"});
    EXPECT_TRUE(labelTexts(view, "summary").isEmpty());
    EXPECT_EQ(labelTexts(view, "propsEmpty"), QStringList{"keine"});
    EXPECT_EQ(labelTexts(view, "localFiles"), QStringList{"Keine lokalen Dateien"});
    for (const char *absent : {"npm", "collections", "missing", "propName"})
        EXPECT_TRUE(labelTexts(view, absent).isEmpty()) << absent;
    EXPECT_EQ(labelTexts(view, "sectionHeader"), (QStringList{"Props", "Abhängigkeiten"}));
}

TEST_F(ComponentInfoViewTest, propsAndDependenciesWithRecordedVersions)
{
    const ComponentInfo info = parsed("components/Card.astro");
    ComponentInfoView view(info, m_tree.path(), {{"react", "^19.1.0"}, {"vue", "^3"}});
    EXPECT_EQ(labelTexts(view, "summary"), QStringList{*info.summary});
    EXPECT_EQ(labelTexts(view, "propName"), (QStringList{"title?", "count"}));
    EXPECT_EQ(labelTexts(view, "propType"), (QStringList{"string", "number"}));
    EXPECT_EQ(labelTexts(view, "propDefault"), QStringList{"Vorgabe: 3"});
    EXPECT_EQ(labelTexts(view, "propDoc"), QStringList{"Überschrift der Karte"});
    EXPECT_TRUE(labelTexts(view, "propsEmpty").isEmpty());

    EXPECT_EQ(labelTexts(view, "localFiles"), QStringList{"Lokal: lib/format.ts"});
    EXPECT_EQ(labelTexts(view, "npm"), QStringList{"npm: clsx, react ^19.1.0"});
    EXPECT_EQ(labelTexts(view, "collections"), QStringList{"Collections: blog"});
    EXPECT_EQ(labelTexts(view, "missing"), QStringList{"Fehlt: components/Nope.astro"});
    const QLabel *missing = view.findChild<QLabel *>("missing");
    const QLabel *npm = view.findChild<QLabel *>("npm");
    EXPECT_NE(missing->palette().color(QPalette::WindowText), npm->palette().color(QPalette::WindowText));
}

// Props taken from a named type are named, not reported as "keine".
TEST_F(ComponentInfoViewTest, propsFromNamedTypesAreNamed)
{
    put(m_tree.path(), "components/Link.astro",
        "---\nimport type { HTMLAttributes } from 'astro/types';\n"
        "type Props = HTMLAttributes<'a'> & { href: string };\n---\n<a />");
    put(m_tree.path(), "components/Button.astro",
        "---\nimport type { ButtonProps } from '../lib/types';\ntype Props = ButtonProps;\n---\n<button />");
    ComponentInfoView link(parsed("components/Link.astro"), m_tree.path(), {});
    EXPECT_EQ(labelTexts(link, "propName"), QStringList{"href"});
    EXPECT_EQ(labelTexts(link, "propsUnread"),
              QStringList{"Weitere Props aus HTMLAttributes<'a'> lassen sich hier nicht lesen."});
    EXPECT_TRUE(labelTexts(link, "propsEmpty").isEmpty());

    ComponentInfoView button(parsed("components/Button.astro"), m_tree.path(), {});
    EXPECT_TRUE(labelTexts(button, "propName").isEmpty());
    EXPECT_TRUE(labelTexts(button, "propsEmpty").isEmpty());
    EXPECT_EQ(labelTexts(button, "propsUnread"),
              QStringList{"Die Props stammen aus ButtonProps und lassen sich hier nicht lesen."});
}

TEST(ComponentInfoView, theNpmLineNamesVersionsWhereRecorded)
{
    struct Case
    {
        QStringList packages;
        std::map<QString, QString> versions;
        QString line;
    };
    const Case cases[] = {
        {{"react"}, {{"react", "^19.1.0"}}, "npm: react ^19.1.0"},
        {{"clsx"}, {}, "npm: clsx"},
        {{"@astrojs/react", "clsx", "react"}, {{"react", "*"}, {"clsx", "2.1.1"}},
         "npm: @astrojs/react, clsx 2.1.1, react *"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComponentInfoView::npmLine(c.packages, c.versions), c.line);
}

} // namespace
