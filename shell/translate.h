// Every user-visible text of the IDE is translated in the context "vardo-ide".
#pragma once

#include <QCoreApplication>
#include <QString>

namespace vide {

inline QString tr(const char* text) { return QCoreApplication::translate("vardo-ide", text); }

}  // namespace vide
