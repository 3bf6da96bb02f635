// The IDE's one property and method window. It is linked to one code editor
// at a time and shows, for the object chosen in its drop box, either the
// Properties page (the object's designable properties and their values,
// by category or alphabetical, edited in place) or the Methods page (the
// virtual methods and events of the object's class, with their actions).
// Every stored value and every method action goes through the linked code
// editor, which writes the change into the source. GUI thread only.
#pragma once

#include <QDockWidget>
#include <QFont>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/designer/codeobject.h"
#include "editor/sheet/sheeteditor.h"
#include "runtime/com/objectmodel.h"
#include "runtime/gui/designerbase.h"
#include "runtime/gui/designinfo.h"
#include "shell/formdocks.h"

class QComboBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace vide {

class IDEColorScheme;

// One value cell of the property list.
struct PropertyInfo {
  const vardo::com::PropertyInfo* prop = nullptr;  // null for a category header row
  bool disabled = false;
  QFont font;
  std::string categoryName;                              // category header rows
  const vardo::com::PropertyInfo* subProperty = nullptr;  // sub-rows: the member of the value shown
  int subPropertyId = -1;                                // its place among the value class's properties
  std::string category;                                  // the property's category ("Misc" when none)
  vardo::gui::ValueForm form = vardo::gui::ValueForm::plain;
  // The row of the object's own name (no property of the instance: the
  // editor renames the object).
  bool objectName = false;

  bool isCategory() const { return prop == nullptr && !objectName; }
  // Negative: this row first.
  int OnCompare(const PropertyInfo& other) const;
};

// Every category met by the property list; remembers its collapsed state.
struct Category {
  std::string name;
  QTreeWidgetItem* row = nullptr;
  bool collapsed = false;
};

class Sheet : public SheetDock {
  Q_OBJECT
 public:
  explicit Sheet(QWidget* parent = nullptr);
  ~Sheet() override;

  // The code editor whose objects the sheet shows, as the sheet works on it.
  SheetEditor* editor() const { return codeEditor_; }
  void setEditor(SheetEditor* editor);
  // The shell's document: its editor is found through `editorOf`.
  void setCodeEditor(Document* document) override;
  std::function<SheetEditor*(Document*)> editorOf;
  SheetType sheetSelected() const override;
  void setSheetSelected(SheetType type) override;

  // Object drop box.
  void AddObject(vardo::gui::ObjectInfo* object, const std::string& name, CodeObjectType type, bool select);
  void SelectObject(vardo::gui::ObjectInfo* object);
  void DeleteObject(vardo::gui::ObjectInfo* object);
  void RenameObject(vardo::gui::ObjectInfo* object, const std::string& name);
  // Forgets every row and empties both lists: the editor calls it before a
  // new parse frees the object records, then fills the drop box again.
  void ClearObjects();
  // The node of the drop box's current row, or null.
  vardo::gui::ObjectInfo* chosenObject() const;
  vardo::gui::Window* object() const { return object_; }

  // Rebuilds (clear) or refreshes in place.
  void ListProperties(bool clear);

  // Value cells. OnEdit makes the editor of a row (null: not editable);
  // OnSaveEdit stores an editor's text, true when stored; ApplyEditorValue
  // stores a value chosen directly (drop-down choices).
  QWidget* OnEdit(QTreeWidgetItem* row, QWidget* parent);
  bool OnSaveEdit(QTreeWidgetItem* row, QWidget* editor);
  void ApplyEditorValue(const vardo::com::Json& value);
  // The text a row's value cell shows (empty for disabled and header rows).
  QString CellText(const QTreeWidgetItem* row) const;
  static PropertyInfo* InfoOf(QTreeWidgetItem* row);
  static const PropertyInfo* InfoOf(const QTreeWidgetItem* row);

  // Methods page.
  void FillMethodList();
  CodeObject* MethodRecord(QTreeWidgetItem* row) const;
  // The right-click menu of a row (null when the row has none).
  std::unique_ptr<QMenu> MethodMenu(QTreeWidgetItem* row);
  // The Attach popup of a row's attach button.
  std::unique_ptr<QMenu> AttachMenu(QTreeWidgetItem* row);
  void MethodDoubleClicked(QTreeWidgetItem* row);
  // A key on the method list's current row; every key is taken.
  bool MethodListKey(int key);
  void DeleteWithConfirmation(QTreeWidgetItem* row);

  // Window behaviour.
  bool OnActivate(bool active);
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // True lets the window close.
  bool OnClose(bool parentClosing);
  // Visible and raised; the docked views re-lay out. A sheet that appears
  // gets three fifths of the dock column it shares, so that its rows show.
  void Show() override;

  QComboBox* dropBox = nullptr;
  QPushButton* propertiesButton = nullptr;
  QPushButton* methodsButton = nullptr;
  QMenu* editMenu = nullptr;
  QMenu* viewMenu = nullptr;
  QTreeWidget* propertyList = nullptr;
  QTreeWidget* methodList = nullptr;
  QToolButton* alphabeticalButton = nullptr;
  QToolButton* categorizedButton = nullptr;
  const vardo::gui::DesignMethod* attachMethod = nullptr;
  std::string selectedMethod;
  std::vector<std::unique_ptr<Category>> categories;
  std::string selectedProperty;
  int selectedRowOffset = 0;
  // The active colour scheme: the selection colours of drop-down and text editors.
  const IDEColorScheme* colorScheme = nullptr;
  // Asks OK/Cancel before a method is deleted (caption, text); empty: a message box.
  std::function<bool(const std::string&, const std::string&)> confirm;
  // Tells of a refused name (caption, text); empty: a message box.
  std::function<void(const std::string&, const std::string&)> inform;

 signals:
  void codeEditorChanged();
  void sheetSelectedChanged();
  // Escape without an active document: the docked views re-lay out with the
  // output and debug views hidden.
  void escapePressed();
  void shown();
  // Shown by Show() or hidden by the user's close: the docked views re-lay out.
  void VisibilityChangedByUser();
  // The user chose an object in the drop box (the toolbox follows its class).
  void objectChosen(vardo::gui::ObjectInfo* object);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ObjectRow;
  void TakeRoom();
  void ObjectChosen();
  void ShowPage(SheetType type);
  void SetOrdering(bool categorized);
  Category& CategoryNamed(const std::string& name);
  void FillCell(QTreeWidgetItem* row);
  void StoredValue(const vardo::com::PropertyInfo& property);
  void MakeRowButtons(QTreeWidgetItem* row, int index);
  void ClearMethodList();
  bool Confirm(const std::string& caption, const std::string& text);
  bool RenameChosen(QWidget* editor);
  void Inform(const std::string& caption, const std::string& text);

  SheetEditor* codeEditor_ = nullptr;
  vardo::gui::Window* object_ = nullptr;
  std::vector<std::unique_ptr<ObjectRow>> objectRows_;  // drop box order
  bool filling_ = false;
  bool categorized_ = true;
};

// The data types a cell edits, from a cell's text: a number (decimal or
// 0x hexadecimal), "true"/"false", an enumeration value's name, "10, 20" for
// a braced value. Nullopt when the text does not fit the property.
std::optional<vardo::com::Json> ParseCellText(const vardo::com::PropertyInfo& property, const std::string& text,
                                              const vardo::com::Json& current);

// The shell makes the sheet with this.
Sheet* NewSheet(QWidget* parent);

}  // namespace vide
