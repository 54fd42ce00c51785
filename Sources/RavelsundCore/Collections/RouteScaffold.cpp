#include "Collections/RouteScaffold.h"

#include <QRegularExpression>

namespace Ravelsund::RouteScaffold {

namespace {

QString layoutImport(const Plan &plan)
{
    QString path = plan.layout;
    if (path.startsWith(QLatin1String("src/")))
        path = path.mid(4);
    return QStringLiteral("../../") + path;
}

QString draftFilter(const Plan &plan)
{
    return plan.hasDraft() ? QStringLiteral(", ({ data }) => import.meta.env.PROD ? !data.draft : true") : QString();
}

// A text for a JavaScript string literal in single quotes.
QString singleQuoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("\\'"));
    escaped.replace(u'\n', QStringLiteral("\\n"));
    escaped.replace(u'\r', QStringLiteral("\\r"));
    escaped.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    escaped.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return u'\'' + escaped + u'\'';
}

} // namespace

bool Plan::hasDraft() const
{
    for (const Field &field : fields)
        if (field.name == u"draft" && field.kind.tag() == FieldKind::Tag::Boolean)
            return true;
    return false;
}

std::optional<QString> Plan::dateField() const
{
    for (const Field &field : fields)
        if (field.kind.tag() == FieldKind::Tag::Date
            && (field.name == u"date" || field.name == u"pubDate" || field.name == u"datum"))
            return field.name;
    for (const Field &field : fields)
        if (field.kind.tag() == FieldKind::Tag::Date)
            return field.name;
    return std::nullopt;
}

std::optional<QString> Plan::titleField() const
{
    for (const char16_t *name : {u"title", u"titel", u"name", u"label"})
        for (const Field &field : fields)
            if (field.name == QStringView(name))
                return field.name;
    return std::nullopt;
}

QString access(const QString &field, const QString &object)
{
    static const QRegularExpression identifier(QStringLiteral("\\A[A-Za-z_$][\\w$]*\\z"));
    if (identifier.match(field).hasMatch())
        return object + QStringLiteral(".data.") + field;
    return object + QStringLiteral(".data[") + singleQuoted(field) + u']';
}

QString entryPage(const Plan &plan)
{
    const QString &q = plan.quote;
    const QString &i = plan.indent;
    QString layoutLine = QStringLiteral("<Layout");
    for (const auto &[prop, field] : plan.mapping)
        layoutLine += u' ' + prop + QStringLiteral("={") + access(field) + u'}';
    layoutLine += u'>';
    const QStringList lines{
        QStringLiteral("---"),
        QStringLiteral("/** Eine Seite je Eintrag der Collection „") + plan.collection
            + QStringLiteral("“ (angelegt von Ravelsund). */"),
        QStringLiteral("import { getCollection, render } from ") + q + QStringLiteral("astro:content") + q + u';',
        QStringLiteral("import Layout from ") + q + layoutImport(plan) + q + u';',
        QString(),
        QStringLiteral("export async function getStaticPaths() {"),
        i + QStringLiteral("const entries = await getCollection(") + q + plan.collection + q + draftFilter(plan)
            + QStringLiteral(");"),
        i + QStringLiteral("return entries.map((entry) => ({ params: { slug: entry.id }, props: { entry } }));"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("const { entry } = Astro.props;"),
        QStringLiteral("const { Content } = await render(entry);"),
        QStringLiteral("---"),
        QString(),
        layoutLine,
        i + QStringLiteral("<Content />"),
        QStringLiteral("</Layout>"),
    };
    return lines.join(u'\n') + u'\n';
}

QString indexPage(const Plan &plan)
{
    const QString &q = plan.quote;
    const QString &i = plan.indent;
    QString sort;
    const std::optional<QString> title = plan.titleField();
    if (const std::optional<QString> date = plan.dateField()) {
        sort = QStringLiteral(".sort((a, b) => (") + access(*date, QStringLiteral("b"))
             + QStringLiteral("?.valueOf() ?? 0) - (") + access(*date, QStringLiteral("a"))
             + QStringLiteral("?.valueOf() ?? 0))");
    } else if (title) {
        sort = QStringLiteral(".sort((a, b) => String(a.data.") + *title + QStringLiteral(" ?? ") + q + q
             + QStringLiteral(").localeCompare(String(b.data.") + *title + QStringLiteral(" ?? ") + q + q
             + QStringLiteral(")))");
    }
    const QString linkText = title ? QStringLiteral("{entry.data.") + *title + u'}' : QStringLiteral("{entry.id}");
    QString pageTitle = plan.indexTitle;
    pageTitle.replace(u'"', QStringLiteral("&quot;"));
    const QStringList lines{
        QStringLiteral("---"),
        QStringLiteral("/** Übersicht der Collection „") + plan.collection
            + QStringLiteral("“ (angelegt von Ravelsund). */"),
        QStringLiteral("import { getCollection } from ") + q + QStringLiteral("astro:content") + q + u';',
        QStringLiteral("import Layout from ") + q + layoutImport(plan) + q + u';',
        QString(),
        QStringLiteral("const entries = (await getCollection(") + q + plan.collection + q + draftFilter(plan)
            + QStringLiteral("))") + sort + u';',
        QStringLiteral("const base = import.meta.env.BASE_URL.replace(/\\/$/, ") + q + q + QStringLiteral(");"),
        QStringLiteral("---"),
        QString(),
        QStringLiteral("<Layout title=\"") + pageTitle + QStringLiteral("\">"),
        i + QStringLiteral("<ul>"),
        i + i + QStringLiteral("{entries.map((entry) => <li><a href={`${base}/") + plan.collection
            + QStringLiteral("/${entry.id}/`}>") + linkText + QStringLiteral("</a></li>)}"),
        i + QStringLiteral("</ul>"),
        QStringLiteral("</Layout>"),
    };
    return lines.join(u'\n') + u'\n';
}

std::vector<File> files(const Plan &plan)
{
    const QString folder = QStringLiteral("src/pages/") + plan.collection;
    std::vector<File> result{{folder + QStringLiteral("/[...slug].astro"), entryPage(plan)}};
    if (plan.withIndex)
        result.push_back({folder + QStringLiteral("/index.astro"), indexPage(plan)});
    return result;
}

} // namespace Ravelsund::RouteScaffold
