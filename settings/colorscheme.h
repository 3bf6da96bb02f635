#pragma once
// Colour schemes of the views, the output panel, the project view, the code
// editor and the property sheet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardo::com {
struct ClassInfo;
struct EnumInfo;
}  // namespace vardo::com

namespace vide {

using Color = std::uint32_t;  // 0xRRGGBB

// The code editor's syntax colours.
struct SyntaxColorScheme {
  static const vardo::com::ClassInfo& Class();
  Color commentColor = 0;
  Color charLiteralColor = 0;
  Color stringLiteralColor = 0;
  Color preprocessorColor = 0;
  Color numberColor = 0;
  std::vector<Color> keywordColors;
  bool operator==(const SyntaxColorScheme&) const = default;
};

class IDEColorScheme {
 public:
  static const vardo::com::ClassInfo& Class();

  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string_view> v) { name_ = v ? std::optional<std::string>(std::string(*v)) : std::nullopt; }

  const std::shared_ptr<SyntaxColorScheme>& syntaxColors() const { return syntaxColors_; }
  void setSyntaxColors(std::shared_ptr<SyntaxColorScheme> v) { syntaxColors_ = std::move(v); }

  Color selectionColor = 0;
  Color selectionText = 0;
  Color viewsBackground = 0;
  Color viewsText = 0;
  Color outputBackground = 0;
  Color outputText = 0;
  Color projectViewBackground = 0;
  Color projectViewText = 0;
  Color codeEditorBG = 0;
  Color codeEditorFG = 0;
  Color marginColor = 0;
  Color selectedMarginColor = 0;
  Color lineNumbersColor = 0;
  Color sheetSelectionColor = 0;
  Color sheetSelectionText = 0;

 private:
  std::optional<std::string> name_;
  std::shared_ptr<SyntaxColorScheme> syntaxColors_;
};

using ColorSchemeList = std::vector<std::shared_ptr<IDEColorScheme>>;

// "Classic Dark", "Classic Light", "Green", "Gray & Orange", in that order.
ColorSchemeList MakeBuiltInColorSchemes();

}  // namespace vide
