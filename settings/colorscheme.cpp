/*
 * Keeps the built-in colour schemes in a constant table and turns each row into a shared
 * IDEColorScheme. MakeBuiltInColorSchemes copies a row's general colours by position, then fills a
 * separate SyntaxColorScheme and attaches it. The list follows the table's order, and each call
 * creates new objects, so changing a returned scheme leaves the table as it was.
 */
#include "settings/colorscheme.h"

namespace vide {

namespace {

struct SchemeRow {
  const char* name;
  Color c[15];
  // Order: comment, character literal, string literal, preprocessor, number.
  Color syntax[5];
  // Fills both entries of keywordColors.
  Color keyword;
};

// Columns: selectionColor, selectionText, viewsBackground, viewsText,
// outputBackground, outputText, projectViewBackground, projectViewText,
// codeEditorBG, codeEditorFG, marginColor, selectedMarginColor,
// lineNumbersColor, sheetSelectionColor, sheetSelectionText.
const SchemeRow builtInRows[] = {
    {"Classic Dark",
     {0xFFFFE0, 0x1E2832, 0x1E2832, 0xD3D3D3, 0x000000, 0x00FF00, 0x1E2832, 0xD3D3D3, 0x000000, 0xFFFFF0,
      0x181818, 0x404040, 0xA0A0A0, 0xAADCFF, 0x000000},
     {0x7D7D7D, 0xF532F5, 0xF532F5, 0x78DC8C, 0x00C0C0},
     0x87CEEB},
    {"Classic Light",
     {0x0A246A, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000,
      0xE6E6E6, 0xC8C8C8, 0x3C3C3C, 0xAADCFF, 0x000000},
     {0x696969, 0xDC143C, 0xDC143C, 0x008000, 0x008080},
     0x0000FF},
    {"Green",
     {0xFFFFE0, 0x1E2832, 0x1E2832, 0xD3D3D3, 0x000000, 0x00FF00, 0x1E2832, 0xD3D3D3, 0x000000, 0xFFFFF0,
      0x001100, 0x002200, 0x00FF00, 0xAADCFF, 0x000000},
     {0x008C00, 0x89DE00, 0x89DE00, 0x78DC8C, 0x08ED8D},
     0x00E09D},
    {"Gray & Orange",
     {0xFFFFE0, 0x1E2832, 0x1E2832, 0xD3D3D3, 0x000000, 0x00FF00, 0x1E2832, 0xD3D3D3, 0x202020, 0xE2E2E5,
      0x303030, 0x404040, 0x939395, 0xAADCFF, 0x000000},
     {0x5F5F5F, 0x89DE00, 0x707070, 0xFAF4C6, 0xFF9800},
     0xFF9800},
};

}  // namespace

ColorSchemeList MakeBuiltInColorSchemes() {
  ColorSchemeList list;
  for (const SchemeRow& r : builtInRows) {
    auto s = std::make_shared<IDEColorScheme>();
    s->setName(r.name);
    // Must stay in the column order of builtInRows, because values are paired by index alone and a
    // swap would still compile. Index 8, for example, puts 0x202020 from "Gray & Orange" into
    // codeEditorBG.
    Color* members[] = {&s->selectionColor, &s->selectionText, &s->viewsBackground, &s->viewsText,
                        &s->outputBackground, &s->outputText, &s->projectViewBackground, &s->projectViewText,
                        &s->codeEditorBG, &s->codeEditorFG, &s->marginColor, &s->selectedMarginColor,
                        &s->lineNumbersColor, &s->sheetSelectionColor, &s->sheetSelectionText};
    // The bound has to match both this array and SchemeRow::c when a colour is added.
    for (int i = 0; i < 15; ++i) *members[i] = r.c[i];
    auto syntax = std::make_shared<SyntaxColorScheme>();
    syntax->commentColor = r.syntax[0];
    syntax->charLiteralColor = r.syntax[1];
    syntax->stringLiteralColor = r.syntax[2];
    syntax->preprocessorColor = r.syntax[3];
    syntax->numberColor = r.syntax[4];
    syntax->keywordColors = {r.keyword, r.keyword};
    s->setSyntaxColors(std::move(syntax));
    list.push_back(std::move(s));
  }
  return list;
}

}  // namespace vide
