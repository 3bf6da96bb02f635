#pragma once
// The code editor font chooser of the Editor tab: installed faces drawn in
// their own face, sizes, a "Fixed pitch only" filter and a coloured preview.

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/colorscheme.h"

namespace vide {
class IDESettings;
}

namespace vide::dialogs {

struct FontFaceInfo {
  std::string name;
  bool fixedPitch = false;
  bool available = true;  // may be listed
};
// The installed faces, in the order they are listed.
using FontLister = std::function<std::vector<FontFaceInfo>()>;
std::vector<FontFaceInfo> ListAvailableFonts();

// The sizes offered, in order (8.25 stands where 8 would be).
const std::vector<float>& FontSizes();
// The row the stored size selects: the first size above `stored` - 0.5; -1 when none.
int FontSizeRowFor(float stored);
// The size the face rows are drawn at: the chosen size cut and capped at 20.
int FaceRowPointSize(float size);
// The face list's row height for the chosen size `z`, given the height of
// "W" in each listed face: at least 17, else the tallest of each face's
// "W" plus 5, each capped at trunc(2.6666667 z).
int FaceRowHeight(float z, const std::vector<int>& letterHeights);

// The installed face a name stands for when it is no installed face itself
// (an alias such as "monospace", or a face the system substitutes).
using FontResolver = std::function<std::string(const std::string& face)>;
std::string ResolveFontFace(const std::string& face);

class PreviewHighlighter;

class FontPicker : public QWidget {
  Q_OBJECT
 public:
  FontPicker(IDESettings& settings, std::shared_ptr<IDEColorScheme> currentScheme, QWidget* parent = nullptr,
             FontLister lister = ListAvailableFonts, FontResolver resolver = ResolveFontFace);
  ~FontPicker() override;

  // Fills the picker from the stored settings.
  void OnCreate();
  // Drops the face rows.
  void OnDestroy();
  // Gives the face rows the height the chosen size and the listed faces need.
  void OnLoadGraphics();
  int faceRowHeight() const { return rowHeight_; }

  float fontSize() const { return size_; }
  std::string faceName() const { return face_; }
  // The state of "Fixed pitch only" (a toggle stores it in the settings at once).
  bool fixedPitchOnly() const { return fixedPitchBox->isChecked(); }
  // The filter differs from what it was when the picker was filled for the
  // dialog: the settings need saving although they already hold it.
  bool filterChanged() const { return fixedPitchOnly() != filterAtOpen_; }
  const QFont& font() const { return font_; }

  void SetPreviewScheme(std::shared_ptr<IDEColorScheme> scheme);
  // The shell's current scheme, shown when the picker is filled.
  void setCurrentScheme(std::shared_ptr<IDEColorScheme> s) { currentScheme_ = std::move(s); }
  const std::shared_ptr<IDEColorScheme>& previewScheme() const { return previewScheme_; }

  // Called when the user chose a face or a size. May be empty.
  std::function<void()> NotifyChanged;
  bool modifiedDocument = false;

  // The reactions (also reached by the controls).
  void OnSizeSelected(int row);
  void OnFaceSelected(int row);
  void OnFixedPitchToggled();

  // Listed face names, in row order.
  std::vector<std::string> listedFaces() const;
  // Ordinal of the current face row, -1 when none.
  int currentFaceRow() const { return faceList->currentRow(); }

  QComboBox* sizeBox = nullptr;
  QCheckBox* fixedPitchBox = nullptr;
  QPlainTextEdit* preview = nullptr;
  QListWidget* faceList = nullptr;

  static const char* SampleText();

 private:
  void FillFaces();
  void UpdatePreviewFont();
  void Changed();

  IDESettings& settings_;
  std::shared_ptr<IDEColorScheme> currentScheme_;
  std::shared_ptr<IDEColorScheme> previewScheme_;
  FontLister lister_;
  FontResolver resolver_;
  int rowHeight_ = 17;
  bool filterAtOpen_ = true;
  bool reloading_ = false;
  std::string face_ = "Consolas";
  float size_ = 12.0f;
  QFont font_;
  PreviewHighlighter* highlighter_ = nullptr;
  bool filling_ = false;
};

}  // namespace vide::dialogs
