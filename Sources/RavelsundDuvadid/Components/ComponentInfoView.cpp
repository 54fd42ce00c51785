#include "Components/ComponentInfoView.h"

#include "Collections/CollectionWidgets.h"
#include "Components/ComponentDependencies.h"
#include "Components/ComponentGraph.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

using namespace CollectionWidgets;

QLabel *text(const QString &shown, const QString &name, QWidget *parent, int pixelSize, bool mono = false)
{
    auto *label = new QLabel(shown, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

constexpr int callout = 12;
constexpr int captionSize = 11;

} // namespace

QString ComponentInfoView::npmLine(const QStringList &packages, const std::map<QString, QString> &versions)
{
    QStringList entries;
    for (const QString &package : packages) {
        const auto version = versions.find(package);
        entries << (version == versions.end() ? package : package + u' ' + version->second);
    }
    return QStringLiteral("npm: ") + entries.join(QStringLiteral(", "));
}

ComponentInfoView::ComponentInfoView(const ComponentInfo &info, const QString &root,
                                     const std::map<QString, QString> &versions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("componentInfo"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Header: name, path, summary.
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    QLabel *name = text(info.name, QStringLiteral("name"), this, 17);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    header->addWidget(name);
    QLabel *path = text(info.path, QStringLiteral("path"), this, captionSize, true);
    colour(path, SemanticColor::secondaryText);
    header->addWidget(path);
    if (info.summary) {
        header->addSpacing(2);
        header->addWidget(text(*info.summary, QStringLiteral("summary"), this, 13));
    }
    column->addLayout(header);

    // Props.
    QBoxLayout *props = section(tr("Props"), column, this);
    // What the declaration takes from elsewhere is named, never hidden
    // behind "keine".
    const QString unread = info.unreadProps.join(QStringLiteral(", "));
    if (info.props.empty() && unread.isEmpty()) {
        QLabel *none = text(tr("keine"), QStringLiteral("propsEmpty"), props->parentWidget(), 13);
        colour(none, SemanticColor::secondaryText);
        props->addWidget(none);
    } else if (info.props.empty()) {
        QLabel *none = text(tr("Die Props stammen aus %1 und lassen sich hier nicht lesen.").arg(unread),
                            QStringLiteral("propsUnread"), props->parentWidget(), 13);
        colour(none, SemanticColor::secondaryText);
        props->addWidget(none);
    } else {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(6);
        grid->setColumnStretch(1, 1);
        QWidget *card = props->parentWidget();
        int row = 0;
        for (const ComponentInfo::Prop &prop : info.props) {
            QLabel *propName = text(prop.name + (prop.optional ? QStringLiteral("?") : QString()),
                                    QStringLiteral("propName"), card, callout, true);
            propName->setWordWrap(false);
            grid->addWidget(propName, row, 0, Qt::AlignLeft | Qt::AlignTop);
            auto *details = new QVBoxLayout;
            details->setSpacing(1);
            QLabel *type = text(prop.type, QStringLiteral("propType"), card, callout, true);
            colour(type, SemanticColor::secondaryText);
            details->addWidget(type);
            if (prop.defaultValue) {
                QLabel *fallback = text(tr("Vorgabe: %1").arg(*prop.defaultValue), QStringLiteral("propDefault"), card,
                                        captionSize);
                colour(fallback, SemanticColor::secondaryText);
                details->addWidget(fallback);
            }
            if (prop.doc)
                details->addWidget(text(*prop.doc, QStringLiteral("propDoc"), card, captionSize));
            grid->addLayout(details, row, 1, Qt::AlignTop);
            ++row;
        }
        props->addLayout(grid);
        if (!unread.isEmpty()) {
            QLabel *more = text(tr("Weitere Props aus %1 lassen sich hier nicht lesen.").arg(unread),
                                QStringLiteral("propsUnread"), card, captionSize);
            colour(more, SemanticColor::secondaryText);
            props->addWidget(more);
        }
    }

    // Dependencies, traced now.
    const ComponentDependencies needs = ComponentGraph::dependencies(info.path, root);
    QBoxLayout *card = section(tr("Abhängigkeiten"), column, this);
    card->setSpacing(4);
    QWidget *inside = card->parentWidget();
    const QStringList local = needs.files.mid(1);
    card->addWidget(text(local.isEmpty() ? tr("Keine lokalen Dateien")
                                         : tr("Lokal: %1").arg(local.join(QStringLiteral(", "))),
                         QStringLiteral("localFiles"), inside, callout));
    if (!needs.packages.isEmpty())
        card->addWidget(text(npmLine(needs.packages, versions), QStringLiteral("npm"), inside, callout));
    if (!needs.collections.isEmpty())
        card->addWidget(text(tr("Collections: %1").arg(needs.collections.join(QStringLiteral(", "))),
                             QStringLiteral("collections"), inside, callout));
    if (!needs.missing.isEmpty()) {
        QLabel *missing = text(tr("Fehlt: %1").arg(needs.missing.join(QStringLiteral(", "))),
                               QStringLiteral("missing"), inside, callout);
        colour(missing, SemanticColor::orange);
        card->addWidget(missing);
    }
    column->addStretch(1);
}

} // namespace Ravelsund
