#pragma once

#include "Components/ComponentInfo.h"

#include <QString>
#include <QWidget>

#include <map>

namespace Ravelsund {

// Everything about one component: its name, path and summary, its props,
// and what tracing its imports through the tree at root finds (local files,
// npm packages with the versions given, collections, imports that lead
// nowhere). Read-only; the tracing runs when the view is made, so its
// presenter makes a new one to show the tree's current state.
class ComponentInfoView : public QWidget
{
    Q_OBJECT
public:
    ComponentInfoView(const ComponentInfo &info, const QString &root, const std::map<QString, QString> &versions,
                      QWidget *parent = nullptr);

    // "npm: " and the packages, each with its version from versions when
    // there is one ("react ^19.1.0"), joined by ", ".
    static QString npmLine(const QStringList &packages, const std::map<QString, QString> &versions);
};

} // namespace Ravelsund
