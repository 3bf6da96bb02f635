// Registration of the code editor module's types with the object model.
#pragma once

namespace vardo::com {
struct EnumInfo;
}

namespace vide {

enum class MethodAction : int;
const vardo::com::EnumInfo& EnumInfoOf(MethodAction);

// Registers MethodAction and the RTCMenuBits names; run once at start-up
// before CreateCodeEditorFileDialogs.
void RegisterCodeEditorModule();

}  // namespace vide
