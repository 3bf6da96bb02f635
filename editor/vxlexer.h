// Syntax colouring of Vx sources: comments, strings (also the translatable
// "$" form), characters, numbers, preprocessor lines, the language's
// keywords and its built-in type names.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <string_view>

namespace vide {

struct SyntaxColorScheme;

class VxLexer : public QsciLexerCustom {
  Q_OBJECT
 public:
  enum Style {
    Default = 0,
    Comment = 1,
    LineComment = 2,
    Number = 3,
    Keyword = 4,
    TypeKeyword = 5,
    String = 6,
    Character = 7,
    Preprocessor = 8,
    Operator = 9,
    Identifier = 10,
    // ()[]{}: the brackets matched as the caret passes them. '<' and '>'
    // stay operators, whose match would be sought through the whole text.
    Brace = 11,
  };

  explicit VxLexer(QObject* parent = nullptr);

  const char* language() const override { return "Vx"; }
  QString description(int style) const override;
  void styleText(int start, int end) override;
  QColor defaultColor(int style) const override;
  const char* keywords(int set) const override;
  int braceStyle() const override { return Brace; }

  // The scheme's colours on the editor's background and text colours.
  void ApplyScheme(const SyntaxColorScheme* scheme, const QColor& foreground, const QColor& background,
                   const QFont& font);

  static bool IsKeyword(std::string_view word);
  static bool IsTypeKeyword(std::string_view word);

 private:
  // Styles one line's bytes starting in `state` (1: inside a block comment);
  // returns the state at its end.
  int StyleLine(const QByteArray& line, int state);
};

}  // namespace vide
