// Kinds of code objects: the icons of the completion list, the sheet's
// object and method rows and the code editor's construct icons.
#pragma once

namespace vide {

enum class CodeObjectType : int {
  typeClass = 0,
  typeData = 1,
  typeMethod = 2,
  typeEvent = 3,
  typeProperty = 4,
  typeNameSpace = 5,
  typeDataType = 6,
  typeEnumValue = 7,
  typeDataPrivate = 8,
  typeMethodPrivate = 9,
  typePropertyPrivate = 10,
};
inline constexpr int codeObjectTypeCount = 11;

}  // namespace vide
