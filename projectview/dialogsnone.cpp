// Without the project dialogs (a build that leaves them out) the tree keeps
// new nodes as they were added and says that the settings are not there.
#include "projectview/projectview.h"

namespace vide {

bool ProjectViewHost::ShowNodeProperties(ProjectView&, ProjectNode&, NodePropertiesMode) { return false; }
bool ProjectViewHost::ShowProjectSettings(ProjectView&, Project&, ProjectNode*) { return false; }

}  // namespace vide

namespace vide {

bool ProjectView::CloseSettingsDialog() { return true; }

}  // namespace vide
