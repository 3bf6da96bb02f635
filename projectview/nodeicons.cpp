#include "projectview/nodeicons.h"

#include <array>
#include <map>

static void InitNodeIconsQrc() { Q_INIT_RESOURCE(nodeicons); }

namespace vide {

namespace {

// In NodeIcons order.
constexpr std::array<const char*, nodeIconCount> kPictures = {
    "mimeTypes/file",                // genFile
    "mimeTypes/textVardoWorkspace",  // vwsFile
    "mimeTypes/textVardoProject",    // vpjFile
    "places/folder",                 // folder
    "status/folderOpen",             // openFolder
    "mimeTypes/textVardoSource",     // vxFile
    "mimeTypes/textVardoHeader",     // vxhFile
    "mimeTypes/textCSource",         // sFile
    "mimeTypes/textCSource",         // cFile
    "mimeTypes/textCHeader",         // hFile
    "mimeTypes/textCppSource",       // cppFile
    "mimeTypes/textCppHeader",       // hppFile
    "mimeTypes/text",                // textFile
    "mimeTypes/textHyperTextMarkup", // webFile
    "mimeTypes/image",               // pictureFile
    "status/audioVolumeHigh",        // soundFile
    "mimeTypes/package",             // archiveFile
    "mimeTypes/packageSoftware",     // packageFile
    "mimeTypes/packageOpticalDisc",  // opticalMediaImageFile
    "mimeTypes/file",                // mFile
    "mimeTypes/file",                // mmFile
};

int Index(NodeIcons icon) {
  const int i = static_cast<int>(icon);
  return i >= 0 && i < nodeIconCount ? i : static_cast<int>(NodeIcons::genFile);
}

}  // namespace

QString NodeIconPath(NodeIcons icon) {
  return QStringLiteral(":/nodeIcons/") + QLatin1String(kPictures[Index(icon)]) + QStringLiteral(".svg");
}

const QIcon& NodeIcon(NodeIcons icon) {
  // Made on first use (the application exists by then) and kept for the
  // life of the process: destroying pictures after the application would
  // touch a torn-down GUI.
  static const std::array<QIcon, nodeIconCount>* const table = [] {
    InitNodeIconsQrc();
    auto* icons = new std::array<QIcon, nodeIconCount>;
    std::map<QString, QIcon> made;
    for (int i = 0; i < nodeIconCount; ++i) {
      const QString path = NodeIconPath(static_cast<NodeIcons>(i));
      auto it = made.find(path);
      if (it == made.end()) it = made.emplace(path, QIcon(path)).first;
      (*icons)[i] = it->second;
    }
    return icons;
  }();
  return (*table)[Index(icon)];
}

}  // namespace vide
