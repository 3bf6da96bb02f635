#include "editor/module.h"

#include "editor/editorhost.h"
#include "runtime/com/objectmodel.h"

namespace vide {

const vardo::com::EnumInfo& EnumInfoOf(MethodAction) {
  static const vardo::com::EnumInfo& info = vardo::com::RegisterEnum<MethodAction>(
      "MethodAction", {{"actionAddMethod", MethodAction::actionAddMethod},
                       {"actionDeleteMethod", MethodAction::actionDeleteMethod},
                       {"actionDetachMethod", MethodAction::actionDetachMethod},
                       {"actionAttachMethod", MethodAction::actionAttachMethod},
                       {"actionReattachMethod", MethodAction::actionReattachMethod}});
  return info;
}

void RegisterCodeEditorModule() {
  EnumInfoOf(MethodAction{});
  // The Run To Cursor items carry these bits as their id.
  vardo::com::RegisterEnum<RTCMenuBitValue>(
      "RTCMenuBits", {{"ignoreBreakpoints", RTCMenuBitValue::ignoreBreakpoints},
                      {"atSameLevel", RTCMenuBitValue::atSameLevel},
                      {"oldImplementation", RTCMenuBitValue::oldImplementation}});
}

}  // namespace vide
