// The project tree's node pictures: one icon per NodeIcons value, drawn as
// SVG (resources/nodeicons.qrc). Each picture is made once, the first time
// it is asked for, and every row of that kind holds the same shared icon, so
// a large tree costs no more in pictures than a small one. GUI thread only.
#pragma once

#include <QIcon>
#include <QString>

#include "project/nodetypes.h"

namespace vide {

// The resource path of a node picture (":/nodeIcons/..."); kinds that share
// a picture share the path. A value out of range gives genFile's.
QString NodeIconPath(NodeIcons icon);

// The shared icon of `icon`. Kinds with the same picture get the same icon
// (one engine, one pixmap cache). A value out of range gives genFile's.
const QIcon& NodeIcon(NodeIcons icon);

}  // namespace vide
