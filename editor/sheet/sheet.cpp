/*
 * Shows the objects of the form being edited in a drop box and, for the chosen one, either its
 * properties with editable values or its methods with attach, detach and delete commands. A chosen
 * row gives a node, the node's instance becomes object_, and both lists are rebuilt from that
 * instance's design class. An edited value goes from OnEdit's widget into the instance, and
 * StoredValue then redraws the design and refreshes the cells in place. objectRows_ and the drop
 * box run in parallel, so each insertion or removal touches both under filling_. Nodes, instances
 * and functions are held by plain pointers, and a change of editor empties the lists that refer to
 * them.
 */
#include "editor/sheet/sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "editor/designer/codemodel.h"
#include "settings/colorscheme.h"
#include "runtime/gui/valuetext.h"

namespace vide {

namespace com = vardo::com;
namespace gui = vardo::gui;

namespace {

// The casts to unsigned char are required: tolower is undefined for negative char values, which
// bytes above 127 can be. The comparison goes byte by byte.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Orders by the first differing byte, ignoring case. When one text begins the other, the shorter
// comes first: "font" stands before "fontSize".
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Translated once, at the first call, and then kept. Returning a reference to the static lets the
// comparison below return it next to references to stored names without copying.
const std::string& MiscName() {
  static const std::string misc = QObject::tr("Misc").toStdString();
  return misc;
}

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The most basic designable class whose registered class has the property.
const gui::DesignClassInfo* DeclaringClass(const gui::DesignClassInfo& cls, std::string_view name) {
  // The walk goes from the class to its bases and overwrites the result at each hit, so the last
  // hit, nearest the root, wins. The result is null when no class in the chain has the property.
  const gui::DesignClassInfo* declaring = nullptr;
  for (const gui::DesignClassInfo* c = &cls; c; c = c->base)
    if (c->cls->FindProperty(name)) declaring = c;
  return declaring;
}

// Recognises the one property that gets a several-line editor. Both the declaring class and the
// object's real type are checked, so OnEdit may use a static_cast to EditBox once this returns
// true.
bool IsMultiLineContents(const com::PropertyInfo& prop, gui::Window* object) {
  if (prop.name != "contents" || !object) return false;
  const gui::DesignClassInfo* declaring = DeclaringClass(gui::DesignClassOf(*object), prop.name);
  if (!declaring || declaring->name() != "EditBox") return false;
  auto* edit = dynamic_cast<gui::EditBox*>(object);
  return edit && edit->multiLine();
}

// The drop-down editor's choices; empty for a value typed as text.
std::vector<std::string> Choices(const com::PropertyInfo& prop) {
  // Boolean choices are exactly the words that OnEdit's handler compares with and that
  // ParseCellText accepts.
  if (prop.kind == com::PropertyKind::boolean) return {"false", "true"};
  std::vector<std::string> out;
  if (prop.kind == com::PropertyKind::enumeration && prop.enumInfo)
    for (const auto& [name, value] : prop.enumInfo->values) out.push_back(name);
  return out;
}

// A tree row that carries its PropertyInfo by value. Sorting the tree calls operator<, which
// orders by that record and takes no notice of the sort column or the shown text.
class PropertyRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  PropertyInfo info;
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto* o = dynamic_cast<const PropertyRow*>(&other);
    return o ? info.OnCompare(o->info) < 0 : false;
  }
};

// A method row owns its CodeObject, so pointers obtained through MethodRecord die when the list is
// cleared. Code that may rebuild the list copies what it still needs beforehand.
class MethodRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  std::unique_ptr<CodeObject> record = std::make_unique<CodeObject>();
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto* o = dynamic_cast<const MethodRow*>(&other);
    return o ? record->OnCompare(*o->record) < 0 : false;
  }
};

class PropertyTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Gives the delegates the way back from a model index to the row object, whose real type holds
  // the record.
  QTreeWidgetItem* ItemAt(const QModelIndex& index) const { return itemFromIndex(index); }
};

// The value column's editors come from the sheet; the sheet stores their values.
class ValueDelegate : public QStyledItemDelegate {
 public:
  ValueDelegate(Sheet* sheet, PropertyTree* tree) : QStyledItemDelegate(tree), sheet_(sheet), tree_(tree) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // The editable flag belongs to a whole row, so the name column has to be refused here.
    if (index.column() != 1) return nullptr;
    return sheet_->OnEdit(tree_->ItemAt(index), parent);
  }
  // Left empty because OnEdit has already put the value into the editor; the default would load it
  // again from the cell.
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // A drop-down hands its value over through ApplyEditorValue at the moment of choosing. Leaving
    // it without a choice therefore writes nothing.
    if (qobject_cast<QComboBox*>(editor)) return;  // stored when chosen
    sheet_->OnSaveEdit(tree_->ItemAt(index), editor);
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    QRect r = option.rect;
    // The several-line editor covers about three rows: a row height of 20 gives max(20, 54) = 54.
    // It lies over the rows below and does not move them.
    if (qobject_cast<QPlainTextEdit*>(editor)) r.setHeight(std::max(r.height(), 3 * r.height() - 6));
    editor->setGeometry(r);
  }

 private:
  Sheet* sheet_;
  PropertyTree* tree_;
};

// Object and method rows draw themselves: icon, indentation, bold names,
// the class of an object and the function an attached method goes to.
class RowDelegate : public QStyledItemDelegate {
 public:
  using Lookup = std::function<const CodeObject*(const QModelIndex&)>;
  // Records and fonts are fetched through functions at each painting, so the delegate follows
  // changes to the rows and to the editor without being told.
  RowDelegate(QObject* parent, Lookup lookup, std::function<CodeObjectStyle()> style)
      : QStyledItemDelegate(parent), lookup_(std::move(lookup)), style_(std::move(style)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const CodeObject* record = index.column() == 0 ? lookup_(index) : nullptr;
    if (!record) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    o.icon = QIcon();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    // Text and icon were emptied so that the style draws just the background and the selection;
    // OnDisplay then puts the record's own content on top.
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    painter->save();
    painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect r = o.rect;
    record->OnDisplay(*painter, r.x() + 2, r.y(), r.width() - 4, r.height(), style_(), Qt::AlignLeft, 0);
    painter->restore();
  }

 private:
  Lookup lookup_;
  std::function<CodeObjectStyle()> style_;
};

const QColor disabledColor(0xAA, 0xAA, 0xAA);

}  // namespace

// One line of the drop box: the record that draws it, which the row owns, and the node it stands
// for, which it does not. Its index in objectRows_ equals its index in the drop box.
struct Sheet::ObjectRow {
  std::unique_ptr<CodeObject> record = std::make_unique<CodeObject>();
  gui::ObjectInfo* node = nullptr;
};

// ------------------------------------------------------------ PropertyInfo

int PropertyInfo::OnCompare(const PropertyInfo& other) const {
  // The object's name stands above everything.
  if (objectName != other.objectName) return objectName ? -1 : 1;
  // A header row has no property and carries its name in categoryName; a property row carries it
  // in category. Empty names are compared under the name of the "Misc" group.
  auto categoryOf = [](const PropertyInfo& p) -> const std::string& {
    const std::string& c = p.prop ? p.category : p.categoryName;
    return c.empty() ? MiscName() : c;
  };
  if (isCategory()) return CompareNoCase(categoryOf(*this), categoryOf(other));
  // Members of a braced value keep the order in which their class lists them instead of being
  // sorted by name.
  if (subProperty && other.subProperty) return subPropertyId < other.subPropertyId ? -1 : (subPropertyId > other.subPropertyId ? 1 : 0);
  if (!subProperty && !other.subProperty && prop && other.prop) return CompareNoCase(prop->name, other.prop->name);
  return 1;
}

// -------------------------------------------------------------- cell text

std::optional<com::Json> ParseCellText(const com::PropertyInfo& property, const std::string& text,
                                       const com::Json& current) {
  // Turns cell text into a value of the property's kind, or gives nullopt when the text does not
  // fit, which the callers treat as nothing to store. `current` matters only for the object kind,
  // where it supplies the members and the values that are not shown.
  const std::string t = Trimmed(text);
  switch (property.kind) {
    case com::PropertyKind::string:
      // Text is stored untrimmed, because leading and trailing blanks belong to the value.
      return com::Json(text);
    case com::PropertyKind::boolean:
      if (EqualNoCase(t, "true") || t == "1") return com::Json(true);
      if (EqualNoCase(t, "false") || t == "0") return com::Json(false);
      return std::nullopt;
    case com::PropertyKind::integer: {
      if (t.empty()) return std::nullopt;
      // The number functions set errno on failure but do not clear it on success, so a leftover
      // value would reject good input.
      errno = 0;
      char* end = nullptr;
      // Only a leading minus takes the signed path; other numbers are read as unsigned, so the
      // upper half of the 64-bit range fits too. Base 0 accepts prefixes: "0x10" is 16 and "010"
      // is 8. "12a" fails because `end` stops at the "a".
      if (t[0] == '-') {
        const long long v = std::strtoll(t.c_str(), &end, 0);
        if (errno || *end) return std::nullopt;
        return com::Json(static_cast<std::int64_t>(v));
      }
      const unsigned long long v = std::strtoull(t.c_str(), &end, 0);
      if (errno || *end) return std::nullopt;
      return com::Json(static_cast<std::uint64_t>(v));
    }
    case com::PropertyKind::floating: {
      if (t.empty()) return std::nullopt;
      errno = 0;
      char* end = nullptr;
      const double v = std::strtod(t.c_str(), &end);
      // One trailing f or F is allowed, as in source code: "1.5f" gives 1.5, while "1.5fx" fails
      // on the character after the f. Text without any digits leaves `end` at the beginning and
      // fails too.
      if (errno == ERANGE || end == t.c_str() || ((*end == 'f' || *end == 'F') ? end[1] : *end)) return std::nullopt;
      if (!std::isfinite(v)) return std::nullopt;  // no source text reads back as it
      return com::Json(v);
    }
    case com::PropertyKind::enumeration:
      if (!property.enumInfo) return std::nullopt;
      // The name is looked up and then taken from the table again, so the value holds the table's
      // spelling.
      if (auto v = property.enumInfo->ValueOf(t)) return com::Json(property.enumInfo->NameOf(*v));
      return std::nullopt;
    case com::PropertyKind::object: {
      const com::ClassInfo* cls = property.elementClass ? property.elementClass() : nullptr;
      if (!cls || !current.is_object()) return std::nullopt;
      // For members x and y, "3, 4" splits into "3" and " 4", and each part is read by its
      // member's own kind. "3" runs out of parts at y and "3,4,5" leaves one over, so both are
      // refused as a whole.
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // Starting from a copy keeps the members that take no part: reader-only ones are skipped
      // below and hold their current value.
      com::Json out = current;
      std::size_t i = 0;
      for (const com::PropertyInfo& p : cls->properties) {
        if (p.readerOnly || !current.contains(p.name)) continue;
        if (i >= parts.size()) return std::nullopt;
        auto v = ParseCellText(p, parts[i++], current[p.name]);
        if (!v) return std::nullopt;
        out[p.name] = *v;
      }
      if (i != parts.size()) return std::nullopt;
      return out;
    }
    default:
      return std::nullopt;
  }
}

// ------------------------------------------------------------------ Sheet

Sheet::Sheet(QWidget* parent) : SheetDock("sheet", tr("Sheet"), parent) {
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  QPalette pal = body->palette();
  pal.setColor(QPalette::Window, QColor(229, 234, 245));
  body->setPalette(pal);
  body->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 3);
  layout->setSpacing(1);
  // The main window's menus stand for these, as for a document's: the dock has no menu bar.
  editMenu = new QMenu(tr("Edit"), this);
  viewMenu = new QMenu(tr("View"), this);

  dropBox = new QComboBox(body);
  layout->addWidget(dropBox);
  // activated fires for the user's choice only, not when code sets the index, so the fill and
  // select functions do not come back through ObjectChosen.
  connect(dropBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ObjectChosen(); });

  auto* ordering = new QHBoxLayout;
  ordering->setSpacing(1);
  categorizedButton = new QToolButton(body);
  categorizedButton->setIcon(QIcon(":/actions/orderCategorized.svg"));
  categorizedButton->setToolTip(tr("Categorized"));
  alphabeticalButton = new QToolButton(body);
  alphabeticalButton->setIcon(QIcon(":/actions/orderAscending.svg"));
  alphabeticalButton->setToolTip(tr("Alphabetical"));
  // Without the pictures the buttons say what they do.
  for (auto [button, picture, text] : {std::tuple{categorizedButton, ":/actions/orderCategorized.svg", tr("Cat")},
                                       std::tuple{alphabeticalButton, ":/actions/orderAscending.svg", tr("A-Z")}})
    if (!QFile::exists(picture)) {
      button->setText(text);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
  for (QToolButton* b : {categorizedButton, alphabeticalButton}) {
    b->setMinimumSize(24, 24);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    ordering->addWidget(b);
  }
  categorizedButton->setChecked(true);
  ordering->addStretch();
  layout->addLayout(ordering);
  connect(categorizedButton, &QToolButton::clicked, this, [this] { SetOrdering(true); });
  connect(alphabeticalButton, &QToolButton::clicked, this, [this] { SetOrdering(false); });

  auto* properties = new PropertyTree(body);
  propertyList = properties;
  propertyList->setColumnCount(2);
  propertyList->setHeaderLabels({tr("Property"), tr("Value")});
  propertyList->header()->setSectionResizeMode(QHeaderView::Interactive);
  propertyList->setColumnWidth(0, 130);
  // Scrolling by pixel is what lets ListProperties put a row back at the exact offset it had
  // before a rebuild.
  propertyList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // With every trigger on, making a cell current or clicking it opens its editor at once.
  propertyList->setEditTriggers(QAbstractItemView::AllEditTriggers);
  propertyList->setItemDelegate(new ValueDelegate(this, properties));
  // Sorting stays off so that rows do not move while they are being filled; ListProperties sorts
  // once at its end.
  propertyList->setSortingEnabled(false);
  layout->addWidget(propertyList, 1);

  auto* methods = new PropertyTree(body);
  methodList = methods;
  methodList->setColumnCount(2);
  methodList->setHeaderHidden(true);
  methodList->setRootIsDecorated(false);
  methodList->header()->setStretchLastSection(false);
  methodList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  methodList->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  methodList->setColumnWidth(1, 32);
  methodList->setSortingEnabled(false);
  methodList->setContextMenuPolicy(Qt::CustomContextMenu);
  methodList->hide();
  layout->addWidget(methodList, 1);
  connect(methodList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { MethodDoubleClicked(row); });
  connect(methodList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QTreeWidgetItem* row = methodList->itemAt(pos);
    // A right click first makes the row under the pointer current. A click below the rows leaves
    // the selection alone, and the menu is then for the row that was already current.
    if (row) methodList->setCurrentItem(row);
    if (std::unique_ptr<QMenu> menu = MethodMenu(methodList->currentItem()))
      menu->exec(methodList->viewport()->mapToGlobal(pos));
  });

  // Evaluated at each painting, so the fonts follow the editor in use. Without an editor the
  // sheet's own font serves, made bold for the second style.
  auto rowStyle = [this] {
    CodeObjectStyle style;
    style.normalFont = codeEditor_ ? codeEditor_->normalFont() : font();
    style.boldFont = codeEditor_ ? codeEditor_->boldFont() : font();
    if (!codeEditor_) style.boldFont.setBold(true);
    return style;
  };
  dropBox->setItemDelegate(new RowDelegate(
      dropBox,
      [this](const QModelIndex& index) -> const CodeObject* {
        // The bounds check is needed because a painting may find the drop box and objectRows_ with
        // different lengths between the two steps of a change.
        const int i = index.row();
        return i >= 0 && i < static_cast<int>(objectRows_.size()) ? objectRows_[static_cast<std::size_t>(i)]->record.get()
                                                                  : nullptr;
      },
      rowStyle));
  methodList->setItemDelegate(new RowDelegate(
      methodList, [this, methods](const QModelIndex& index) -> const CodeObject* { return MethodRecord(methods->ItemAt(index)); },
      rowStyle));

  auto* pages = new QHBoxLayout;
  pages->setSpacing(0);
  propertiesButton = new QPushButton(tr("Properties"), body);
  methodsButton = new QPushButton(tr("Methods"), body);
  for (QPushButton* b : {propertiesButton, methodsButton}) {
    b->setCheckable(true);
    // The two page buttons exclude each other, so testing one of them is enough for sheetSelected.
    b->setAutoExclusive(true);
    b->setFlat(true);
    b->setFixedHeight(20);
    b->setFocusPolicy(Qt::NoFocus);
    pages->addWidget(b, 1);
  }
  propertiesButton->setChecked(true);
  // setChecked does not emit clicked, so the starting page has to be set up by this direct call.
  ShowPage(SheetType::properties);
  layout->addLayout(pages);
  connect(propertiesButton, &QPushButton::clicked, this, [this] { ShowPage(SheetType::properties); });
  connect(methodsButton, &QPushButton::clicked, this, [this] { ShowPage(SheetType::methods); });

  // The filter sees the focus and key events of these widgets before they do. That is how Tab
  // switches pages instead of moving the focus, and how the method keys work.
  for (QWidget* w : {static_cast<QWidget*>(dropBox), static_cast<QWidget*>(propertyList),
                     static_cast<QWidget*>(methodList)})
    w->installEventFilter(this);
  setWidget(body);
  resize(300, height());
}

// Empties both lists while the sheet's members still exist. The base class destroys the child
// widgets later, when those members are already gone.
Sheet::~Sheet() {
  ClearMethodList();
  propertyList->clear();
}

Sheet* NewSheet(QWidget* parent) { return new Sheet(parent); }

// Empties the drop box and its rows under filling_, then forgets the instance. With no chosen
// object, ListProperties(true) only clears the list.
void Sheet::ClearObjects() {
  filling_ = true;
  dropBox->clear();
  objectRows_.clear();
  filling_ = false;
  object_ = nullptr;
  ClearMethodList();
  ListProperties(true);
}

void Sheet::setCodeEditor(Document* document) {
  SheetDock::setCodeEditor(document);
  setEditor(document && editorOf ? editorOf(document) : nullptr);
}

void Sheet::setEditor(SheetEditor* editor) {
  if (editor != codeEditor_) {
    codeEditor_ = editor;
    // The old rows point to nodes of the previous editor, so they must go before the new one adds
    // its own through FillObjectBox.
    filling_ = true;
    dropBox->clear();
    objectRows_.clear();
    filling_ = false;
    object_ = nullptr;
    if (editor) editor->FillObjectBox(*this);
    // An object chosen during the filling has its lists filled by SelectObject. If nothing is
    // chosen, the rows of the previous editor still stand and are cleared here.
    if (!chosenObject()) {
      ClearMethodList();
      ListProperties(true);
    }
  }
  emit codeEditorChanged();
}

SheetType Sheet::sheetSelected() const {
  return methodsButton->isChecked() ? SheetType::methods : SheetType::properties;
}

void Sheet::setSheetSelected(SheetType type) {
  // The click takes the same way as the user's, so the buttons' state and the page cannot differ.
  // When the page is already showing, listeners still get their signal.
  if (type != sheetSelected()) (type == SheetType::methods ? methodsButton : propertiesButton)->click();
  else emit sheetSelectedChanged();
}

void Sheet::ShowPage(SheetType type) {
  const bool methods = type == SheetType::methods;
  setWindowTitle(methods ? tr("Methods") : tr("Properties"));
  QFont bold("Tahoma");
  bold.setPointSizeF(8.25);
  bold.setBold(true);
  (methods ? methodsButton : propertiesButton)->setFont(bold);
  (methods ? propertiesButton : methodsButton)->setFont(QFont());
  propertyList->setVisible(!methods);
  methodList->setVisible(methods);
  (methods ? static_cast<QWidget*>(methodList) : propertyList)->setFocus();
  // The two orders concern the property list only, so their buttons are off on the methods page.
  categorizedButton->setEnabled(!methods);
  alphabeticalButton->setEnabled(!methods);
  emit sheetSelectedChanged();
}

void Sheet::SetOrdering(bool categorized) {
  // A checkable button toggles itself before it reports the click.
  const bool was = categorized_;
  categorized_ = categorized;
  // Both states are set outright: clicking the button of the order already in use has just
  // unchecked it, and neither would be down.
  categorizedButton->setChecked(categorized);
  alphabeticalButton->setChecked(!categorized);
  if (was != categorized) ListProperties(true);
}

// --------------------------------------------------------------- drop box

void Sheet::AddObject(gui::ObjectInfo* node, const std::string& name, CodeObjectType type, bool select) {
  // Adds a row below the last one of the same class. With rows A, a1, B, an instance of A sets
  // `at` to 1 and then 2 and stops at B, giving A, a1, a2, B. A class not seen yet goes to the
  // end, and a null node is ignored.
  if (!node) return;
  // Rows stay grouped by class: an instance goes after the last row of its class.
  const gui::ObjectInfo* cls = node->classObject ? node->classObject : node;
  std::size_t at = objectRows_.size();
  bool seen = false;
  for (std::size_t i = 0; i < objectRows_.size(); ++i) {
    const gui::ObjectInfo* rowNode = objectRows_[i]->node;
    const gui::ObjectInfo* rowClass = rowNode->classObject ? rowNode->classObject : rowNode;
    if (rowClass == cls) {
      seen = true;
      at = i + 1;
    } else if (seen) {
      break;
    }
  }
  auto row = std::make_unique<ObjectRow>();
  row->node = node;
  row->record->name = name;
  row->record->type = type;
  row->record->object = node;
  row->record->indent = type == CodeObjectType::typeClass ? 0 : 1;
  // Three spaces for each level of indentation; RenameObject builds its text by the same rule, so
  // the two must agree.
  const QString text = QString(row->record->indent * 3, ' ') + QString::fromStdString(name);
  filling_ = true;
  // The record goes in before the drop box item, so the delegate already finds a row at that index
  // when the item is drawn.
  objectRows_.insert(objectRows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  dropBox->insertItem(static_cast<int>(at), text);
  filling_ = false;
  if (select) SelectObject(node);
}

// Null while nothing is chosen, and also while the drop box briefly has more items than
// objectRows_.
gui::ObjectInfo* Sheet::chosenObject() const {
  const int i = dropBox->currentIndex();
  return i >= 0 && i < static_cast<int>(objectRows_.size()) ? objectRows_[static_cast<std::size_t>(i)]->node : nullptr;
}

// A null or unlisted node selects nothing and leaves object_ null. Neither objectChosen nor the
// editor's SetSelectedObject is called, so the editor may call this to follow its own selection
// without causing an echo.
void Sheet::SelectObject(gui::ObjectInfo* node) {
  int index = -1;
  for (std::size_t i = 0; node && i < objectRows_.size(); ++i)
    if (objectRows_[i]->node == node) index = static_cast<int>(i);
  gui::Window* instance = index >= 0 && node->instance ? node->instance.get() : nullptr;
  // The instance is compared as well as the index: a node whose instance was created anew keeps
  // its row, but its lists must be read from the new object.
  const bool changed = index != dropBox->currentIndex() || instance != object_;
  object_ = instance;
  filling_ = true;
  dropBox->setCurrentIndex(index);
  filling_ = false;
  // The lists follow the chosen object, whoever chose it.
  if (changed) {
    ClearMethodList();
    ListProperties(true);
    FillMethodList();
  }
}

void Sheet::DeleteObject(gui::ObjectInfo* node) {
  for (std::size_t i = 0; i < objectRows_.size(); ++i) {
    if (objectRows_[i]->node != node) continue;
    // Must be read before the removal, after which the drop box has moved to another index by
    // itself.
    const bool wasChosen = static_cast<int>(i) == dropBox->currentIndex();
    filling_ = true;
    dropBox->removeItem(static_cast<int>(i));
    objectRows_.erase(objectRows_.begin() + static_cast<std::ptrdiff_t>(i));
    filling_ = false;
    if (wasChosen) {
      // Nothing may keep showing an object that is gone.
      gui::ObjectInfo* now = chosenObject();
      object_ = now && now->instance ? now->instance.get() : nullptr;
      ClearMethodList();
      ListProperties(true);
      FillMethodList();
    }
    return;
  }
}

// Changes the record and the shown text in place; the row keeps its position, since rows are
// grouped by class and not sorted by name.
void Sheet::RenameObject(gui::ObjectInfo* node, const std::string& name) {
  for (std::size_t i = 0; i < objectRows_.size(); ++i) {
    if (objectRows_[i]->node != node) continue;
    CodeObject& r = *objectRows_[i]->record;
    r.name = name;
    dropBox->setItemText(static_cast<int>(i), QString(r.indent * 3, ' ') + QString::fromStdString(name));
  }
}

// Runs for a choice made by the user. Listeners and the editor are told first, and object_ and
// both lists are then taken from the chosen node.
void Sheet::ObjectChosen() {
  if (filling_) return;
  gui::ObjectInfo* node = chosenObject();
  emit objectChosen(node);
  if (codeEditor_) codeEditor_->SetSelectedObject(node);
  object_ = node && node->instance ? node->instance.get() : nullptr;
  ClearMethodList();
  ListProperties(true);
  FillMethodList();
}

// ---------------------------------------------------------- property list

Category& Sheet::CategoryNamed(const std::string& name) {
  // Finds the group or adds it. Groups outlive the rebuilding of the list, which is how a
  // collapsed one stays collapsed, and since each is allocated separately the returned reference
  // survives later additions.
  for (auto& c : categories)
    if (c->name == name) return *c;
  categories.push_back(std::make_unique<Category>());
  categories.back()->name = name;
  return *categories.back();
}

// Null for a null row or a row of another type, so callers need one check. The pointer leads into
// the row and is good only until the list is cleared.
PropertyInfo* Sheet::InfoOf(QTreeWidgetItem* row) {
  auto* r = dynamic_cast<PropertyRow*>(row);
  return r ? &r->info : nullptr;
}

const PropertyInfo* Sheet::InfoOf(const QTreeWidgetItem* row) {
  auto* r = dynamic_cast<const PropertyRow*>(row);
  return r ? &r->info : nullptr;
}

// The name cell reads the node, the others read the live instance. Headers, disabled properties
// and properties without a getter give empty text.
QString Sheet::CellText(const QTreeWidgetItem* row) const {
  const PropertyInfo* info = InfoOf(row);
  if (info && info->objectName) {
    const gui::ObjectInfo* node = chosenObject();
    return node && node->hasName ? QString::fromStdString(node->name) : QString();
  }
  if (!info || !info->prop || info->disabled || !object_ || !info->prop->hasGetter()) return {};
  if (info->subProperty) {
    auto v = gui::GetSubPropertyValue(*object_, *info->prop, info->subProperty->name);
    return v ? QString::fromStdString(gui::DisplayText(*info->subProperty, *v)) : QString();
  }
  return QString::fromStdString(gui::DisplayText(*info->prop, gui::GetPropertyValue(*object_, *info->prop), info->form));
}

// Writes text, font and background of the value column from the row's record. Disabled values turn
// grey; an empty brush takes the grey away once the property is enabled again.
void Sheet::FillCell(QTreeWidgetItem* row) {
  const PropertyInfo* info = InfoOf(row);
  if (!info || info->isCategory()) return;
  row->setText(1, CellText(row));
  row->setFont(1, info->font);
  row->setBackground(1, info->disabled ? QBrush(disabledColor) : QBrush());
}

// With `clear` the rows are built anew, and selection, collapsed groups and scroll position are
// carried over. Without it the existing rows are refreshed in place and none is added or removed,
// which is what makes it usable while a cell is being edited.
void Sheet::ListProperties(bool clear) {
  gui::ObjectInfo* node = chosenObject();
  const bool categorized = categorized_;
  if (!clear && !node) return;

  bool restorePlace = false;
  if (clear) {
    if (QTreeWidgetItem* cur = propertyList->currentItem()) {
      QTreeWidgetItem* top = cur;
      // A member row is remembered by the property that owns it, because members are folded away
      // after a rebuild. A parent that is a category header is not climbed to.
      if (top->parent() && InfoOf(top->parent()) && !InfoOf(top->parent())->isCategory()) top = top->parent();
      selectedProperty = top->text(0).toStdString();
      selectedRowOffset = propertyList->visualItemRect(top).top();
    }
    restorePlace = !selectedProperty.empty();
    for (auto& c : categories) {
      // The state has to be read before clear() deletes the header rows, and the pointers to them
      // are dropped for the same reason.
      if (c->row) c->collapsed = !c->row->isExpanded();
      c->row = nullptr;
    }
    propertyList->clear();
  }
  if (!node || !node->instance || !codeEditor_) return;
  gui::Window& instance = *node->instance;
  const gui::DesignClassInfo& cls = gui::DesignClassOf(instance);
  // A fresh object of the same class shows which values are defaults: a property that
  // IsPropertyModified finds changed against it is shown in bold.
  std::shared_ptr<gui::Window> test = gui::CreateInstance(cls.name());
  if (test && node->isClass()) codeEditor_->PrepareTestObject(test.get());

  // Searches two levels, since a property stands at the top in alphabetical order and below a
  // header when categorized. Member rows share their owner's `prop`, so subProperty has to be
  // tested to tell them apart.
  auto findRow = [this](const com::PropertyInfo* p) -> QTreeWidgetItem* {
    for (int i = 0; i < propertyList->topLevelItemCount(); ++i) {
      QTreeWidgetItem* top = propertyList->topLevelItem(i);
      if (const PropertyInfo* info = InfoOf(top); info && info->prop == p && !info->subProperty) return top;
      for (int j = 0; j < top->childCount(); ++j)
        if (const PropertyInfo* info = InfoOf(top->child(j)); info && info->prop == p && !info->subProperty)
          return top->child(j);
    }
    return nullptr;
  };

  QTreeWidgetItem* current = nullptr;
  // The object's own name: renaming it renames the object in the code.
  if (clear) {
    auto* r = new PropertyRow(propertyList);
    r->info.objectName = true;
    r->info.font = codeEditor_->boldFont();
    r->setText(0, QStringLiteral("name"));
    r->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    if (selectedProperty == "name") current = r;
    FillCell(r);
  } else {
    for (int i = 0; i < propertyList->topLevelItemCount(); ++i)
      if (const PropertyInfo* info = InfoOf(propertyList->topLevelItem(i)); info && info->objectName)
        FillCell(propertyList->topLevelItem(i));
  }
  for (const gui::DesignProperty& dp : cls.properties) {
    const com::PropertyInfo* p = dp.property;
    // Only properties that can be both read and written are listed.
    if (!p || p->readerOnly || !p->hasGetter() || !p->hasSetter()) continue;
    if (EqualNoCase(dp.category, QObject::tr("Deprecated").toStdString())) continue;
    const std::string category = dp.category.empty() ? MiscName() : dp.category;
    if (category == "Private") continue;
    const com::ClassInfo* valueClass = nullptr;
    if (p->kind == com::PropertyKind::object || p->kind == com::PropertyKind::objectArray) {
      valueClass = p->elementClass ? p->elementClass() : nullptr;
      if (!valueClass) continue;  // a type the module does not know
    }
    const gui::DesignClassInfo* declaring = DeclaringClass(cls, p->name);
    PropertyInfo info;
    info.prop = p;
    info.category = category;
    info.form = dp.form;
    // Properties declared by DesignerBase are disabled for every object, whatever the editor
    // answers.
    info.disabled = codeEditor_->IsPropertyDisabled(*node, p->name) || (declaring && declaring->name() == "DesignerBase");
    const bool bold = !info.disabled && test && codeEditor_->IsPropertyModified(*test, *node, *p);
    info.font = bold ? codeEditor_->boldFont() : codeEditor_->normalFont();
    Category& c = CategoryNamed(category);

    QTreeWidgetItem* row = nullptr;
    if (clear) {
      QTreeWidgetItem* parent = nullptr;
      if (categorized) {
        // A header is made when its first property arrives, so a category whose properties are all
        // filtered out shows no empty heading.
        if (!c.row) {
          auto* header = new PropertyRow(propertyList);
          header->info.categoryName = category;
          header->setText(0, QString::fromStdString(category));
          header->setFirstColumnSpanned(true);
          QFont f = header->font(0);
          f.setBold(true);
          header->setFont(0, f);
          // Enabled only: a header can be folded but neither selected nor edited.
          header->setFlags(Qt::ItemIsEnabled);
          c.row = header;
        }
        parent = c.row;
      }
      auto* r = parent ? new PropertyRow(parent) : new PropertyRow(propertyList);
      r->info = info;
      r->setText(0, QString::fromStdString(p->name));
      r->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (info.disabled ? Qt::NoItemFlags : Qt::ItemIsEditable));
      if (p->name == selectedProperty) current = r;
      row = r;
    } else {
      row = findRow(p);
      if (!row) continue;
      *InfoOf(row) = info;
    }
    FillCell(row);

    // A braced value shows each of its members in a row of its own.
    if (p->kind == com::PropertyKind::object && valueClass) {
      int id = 0;
      for (const com::PropertyInfo& sub : valueClass->properties) {
        // Counted before the filter, so the id is the member's place in its class even when
        // earlier members are not shown.
        const int subId = id++;
        if (sub.readerOnly || !sub.hasGetter() || !sub.hasSetter()) continue;
        QTreeWidgetItem* subRow = nullptr;
        if (clear) {
          auto* r = new PropertyRow(row);
          r->setText(0, QString::fromStdString(sub.name));
          r->setFlags(row->flags());
          subRow = r;
        } else {
          for (int j = 0; j < row->childCount() && !subRow; ++j)
            if (InfoOf(row->child(j)) && InfoOf(row->child(j))->subProperty == &sub) subRow = row->child(j);
          if (!subRow) continue;
        }
        PropertyInfo& s = *InfoOf(subRow);
        // The member takes over its owner's property, font and disabled state; only the two fields
        // that make it a member are set afterwards.
        s = info;
        s.subProperty = &sub;
        s.subPropertyId = subId;
        FillCell(subRow);
      }
      if (clear) row->setExpanded(false);
    }
  }
  if (!clear) return;

  // PropertyRow's operator< decides the order, so the column number has no influence on it. The
  // groups are unfolded or folded again once the rows are in place.
  propertyList->sortItems(1, Qt::AscendingOrder);
  for (auto& c : categories)
    if (c->row) c->row->setExpanded(!c->collapsed);
  if (!current) {
    // The designed class names no default property here: the first row.
    current = propertyList->topLevelItem(0);
    if (current && categorized && current->childCount()) current = current->child(0);
  }
  if (current) propertyList->setCurrentItem(current, 0, QItemSelectionModel::ClearAndSelect);
  if (restorePlace && current) {
    // visualItemRect would otherwise answer from a layout that does not know the new rows yet.
    propertyList->doItemsLayout();  // row places and the scroll range are laid out lazily
    propertyList->scrollToItem(current);
    QScrollBar* bar = propertyList->verticalScrollBar();
    // Puts the row back at its old height. If it stood at 40 and now stands at 100 with the bar at
    // 200, the bar goes to 200 + 100 - 40 = 260 and the row returns to 40.
    bar->setValue(bar->value() + propertyList->visualItemRect(current).top() - selectedRowOffset);
  }
}

// -------------------------------------------------------------- value cells

QWidget* Sheet::OnEdit(QTreeWidgetItem* row, QWidget* parent) {
  // Makes the editor for a value cell, already filled, or returns null where nothing can be
  // edited. The name gets a line edit, many-line contents a text box, booleans and enumerations a
  // drop-down, and everything else a line edit.
  const PropertyInfo* info = InfoOf(row);
  if (info && info->objectName) return chosenObject() ? new QLineEdit(CellText(row), parent) : nullptr;
  if (!info || !info->prop || info->disabled || !object_ || !info->prop->hasGetter()) return nullptr;
  const com::PropertyInfo& shown = info->subProperty ? *info->subProperty : *info->prop;
  if (info->subProperty && !info->subProperty->hasGetter()) return nullptr;
  QWidget* editor = nullptr;
  if (!info->subProperty && IsMultiLineContents(*info->prop, object_)) {
    auto* text = new QPlainTextEdit(parent);
    // Read from the object directly instead of through CellText, so the editor does not depend on
    // how the cell displays the text.
    text->setPlainText(QString::fromStdString(static_cast<gui::EditBox*>(object_)->contents()));
    editor = text;
  } else if (std::vector<std::string> choices = Choices(shown); !choices.empty()) {
    auto* box = new QComboBox(parent);
    for (const std::string& c : choices) box->addItem(QString::fromStdString(c));
    box->setCurrentText(CellText(row));
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box](int i) {
      const com::PropertyInfo* p = nullptr;
      // The current row is looked up at the time of the choice, so no row pointer is held that a
      // rebuild could have deleted.
      if (const PropertyInfo* cur = InfoOf(propertyList->currentItem()))
        p = cur->subProperty ? cur->subProperty : cur->prop;
      if (!p) return;
      const std::string choice = box->itemText(i).toStdString();
      // Booleans are passed as real booleans and enumerations by name, the same forms that
      // ParseCellText produces.
      ApplyEditorValue(p->kind == com::PropertyKind::boolean ? com::Json(choice == "true") : com::Json(choice));
    });
    editor = box;
  } else {
    auto* line = new QLineEdit(CellText(row), parent);
    editor = line;
  }
  QPalette pal = editor->palette();
  pal.setColor(QPalette::Window, QColor(0x5A, 0x78, 0x96));
  editor->setPalette(pal);
  QFont f = editor->font();
  f.setFamily(info->font.family());
  // pointSizeF is not positive for a font sized in pixels; the editor then keeps its own size.
  f.setPointSizeF(info->font.pointSizeF() > 0 ? info->font.pointSizeF() : f.pointSizeF());
  f.setBold(info->font.bold());
  editor->setFont(f);
  if (colorScheme && !qobject_cast<QPlainTextEdit*>(editor)) {
    pal.setColor(QPalette::Highlight, QColor(QRgb(colorScheme->sheetSelectionColor)));
    pal.setColor(QPalette::HighlightedText, QColor(QRgb(colorScheme->viewsBackground)));
    editor->setPalette(pal);
  }
  return editor;
}

// Stores the text of a closed editor. It returns false when the text does not fit or is not
// accepted, and the cell then goes on showing the old value, because cell text is written only by
// FillCell from the object.
bool Sheet::OnSaveEdit(QTreeWidgetItem* row, QWidget* editor) {
  const PropertyInfo* info = InfoOf(row);
  if (info && info->objectName) return RenameChosen(editor);
  if (!info || !info->prop || info->disabled || !object_ || !editor) return false;
  const com::PropertyInfo& prop = *info->prop;
  std::string text;
  if (auto* line = qobject_cast<QLineEdit*>(editor)) text = line->text().toStdString();
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) text = plain->toPlainText().toStdString();
  else if (auto* box = qobject_cast<QComboBox*>(editor)) text = box->currentText().toStdString();
  else return false;

  if (info->subProperty) {
    if (!info->subProperty->hasGetter()) return false;
    // The present value of the member is needed for parsing, and its absence means the member
    // cannot be set on its own.
    auto current = gui::GetSubPropertyValue(*object_, prop, info->subProperty->name);
    if (!current) return false;
    auto value = ParseCellText(*info->subProperty, text, *current);
    if (!value || !gui::SetSubPropertyValue(*object_, prop, info->subProperty->name, *value)) return false;
  } else {
    auto value = ParseCellText(prop, text, gui::GetPropertyValue(*object_, prop));
    if (!value || !gui::SetPropertyValue(*object_, prop, *value)) return false;
  }
  StoredValue(prop);
  return true;
}

// The way for values chosen from a drop-down, which need no parsing. It applies to the current row
// and does nothing if that row is a header, the name or disabled.
void Sheet::ApplyEditorValue(const com::Json& value) {
  QTreeWidgetItem* row = propertyList->currentItem();
  const PropertyInfo* info = InfoOf(row);
  if (!info || !info->prop || info->disabled || !object_) return;
  const com::PropertyInfo& prop = *info->prop;
  const bool stored = info->subProperty ? gui::SetSubPropertyValue(*object_, prop, info->subProperty->name, value)
                                        : gui::SetPropertyValue(*object_, prop, value);
  if (stored) StoredValue(prop);
}

// Follows each stored value, whether typed or chosen. The refresh must be ListProperties(false):
// this runs inside the editor's own commit, and a rebuild would delete the row and the editor in
// use.
void Sheet::StoredValue(const com::PropertyInfo& property) {
  gui::Window* object = object_;
  if (codeEditor_) codeEditor_->RedrawDesign();
  Code_FixProperty(property, object);
  ListProperties(false);  // recomputes which values differ from the defaults
  if (codeEditor_) codeEditor_->MarkFormModified();
}

bool Sheet::RenameChosen(QWidget* editor) {
  auto* line = qobject_cast<QLineEdit*>(editor);
  gui::ObjectInfo* node = chosenObject();
  if (!line || !node || !codeEditor_) return false;
  const std::string name = line->text().trimmed().toStdString();
  // Closing the editor without a change ends up here too, so an equal name is left alone and
  // neither marks the form as modified nor brings a message.
  if (node->hasName && node->name == name) return false;
  if (!codeEditor_->RenameObject(node, &name)) {
    // Said once the editor's commit is done: a message box runs its own loop.
    const std::string text = tr("\"%1\" is not a valid name: a name starts with a letter or \"_\" and holds only "
                                "letters, digits and \"_\".")
                                 .arg(QString::fromStdString(name))
                                 .toStdString();
    QTimer::singleShot(0, this, [this, text] { Inform(tr("Rename").toStdString(), text); });
    return false;
  }
  // Selects the object again in the editor after the rename, before the form is marked as
  // modified.
  codeEditor_->SetSelectedObject(node);
  codeEditor_->MarkFormModified();
  return true;
}

// A callback set in `inform` takes the place of the message box.
void Sheet::Inform(const std::string& caption, const std::string& text) {
  if (inform) inform(caption, text);
  else QMessageBox::warning(parentWidget(), QString::fromStdString(caption), QString::fromStdString(text));
}

// ------------------------------------------------------------- method list

CodeObject* Sheet::MethodRecord(QTreeWidgetItem* row) const {
  // Null for no row or another kind of row; the record stays owned by the row.
  auto* r = dynamic_cast<MethodRow*>(row);
  return r ? r->record.get() : nullptr;
}

void Sheet::ClearMethodList() {
  // Buttons go later: one of them may be the sender of the action that rebuilds the list.
  for (int i = 0; i < methodList->topLevelItemCount(); ++i) {
    CodeObject* r = MethodRecord(methodList->topLevelItem(i));
    if (!r) continue;
    for (QPointer<QPushButton>* b : {&r->attachBtn, &r->detachBtn, &r->deleteBtn}) {
      if (*b) (*b)->deleteLater();
      *b = nullptr;
    }
    // The box holds the buttons and is removed from view at once, since its deletion waits for the
    // event loop.
    if (QWidget* w = methodList->itemWidget(methodList->topLevelItem(i), 1)) {
      w->hide();
      w->deleteLater();
    }
  }
  methodList->clear();
}

// Lists the methods of the chosen object's class and all its bases, asks the editor for the state
// of each, and gives every row its buttons.
void Sheet::FillMethodList() {
  // Remembers the method by name across the rebuild. When a caller has already cleared the list
  // there is no current row, and the name from the last filling stays in use, so the same method
  // is selected on the next object if it has one.
  if (QTreeWidgetItem* cur = methodList->currentItem())
    if (CodeObject* r = MethodRecord(cur)) selectedMethod = r->name;
  ClearMethodList();
  gui::ObjectInfo* node = chosenObject();
  if (!node || !node->instance || !codeEditor_) return;
  QTreeWidgetItem* current = nullptr;
  std::set<std::string> listed;  // an override is listed once, under the class that introduced it
  std::vector<const gui::DesignClassInfo*> chain;
  for (const gui::DesignClassInfo* c = &gui::DesignClassOf(*node->instance); c; c = c->base) chain.push_back(c);
  for (const gui::DesignClassInfo* c : chain) {
    std::vector<const gui::DesignMethod*> methods;
    for (const gui::DesignMethod& m : c->methods) methods.push_back(&m);
    // Within one class the methods are taken by ascending vid, and equal ones keep their declared
    // order.
    std::stable_sort(methods.begin(), methods.end(),
                     [](const gui::DesignMethod* a, const gui::DesignMethod* b) { return a->vid < b->vid; });
    for (const gui::DesignMethod* m : methods) {
      if (!listed.insert(m->name).second) continue;
      auto* row = new MethodRow(methodList);
      CodeObject& r = *row->record;
      r.name = m->name;
      r.method = m;
      r.type = m->thisClass.empty() ? CodeObjectType::typeMethod : CodeObjectType::typeEvent;
      r.eventsFirst = !node->isClass();
      // The result steers the whole row: 0 offers Override and Attach, 1 offers Delete, and 2
      // shows the attached function's name as tooltip and offers Reattach. Anything but 0 makes
      // the name bold.
      r.overridden = codeEditor_->FindMethod(*m, &r.function);
      // Asked for only in the states where another function can be attached, since the other rows
      // do not use the list.
      if (r.overridden == 0 || r.overridden == 2) r.compatible = codeEditor_->ListAttachableMethods(*m);
      row->setText(0, QString::fromStdString(m->name));
      if (r.overridden == 2 && r.function)
        row->setToolTip(0, QString::fromStdString(codeEditor_->FunctionName(*r.function)));
      if (r.overridden != 0) {
        QFont f = row->font(0);
        f.setBold(true);
        row->setFont(0, f);
      }
      if (m->name == selectedMethod) current = row;
    }
  }
  methodList->sortItems(0, Qt::AscendingOrder);
  for (int i = 0; i < methodList->topLevelItemCount(); ++i) MakeRowButtons(methodList->topLevelItem(i), i);
  if (current) methodList->setCurrentItem(current);
}

void Sheet::MakeRowButtons(QTreeWidgetItem* row, int index) {
  (void)index;  // placed by the list with its row
  CodeObject* r = MethodRecord(row);
  if (!r || !r->method) return;
  // Attach needs a free method and at least one fitting function. Delete needs state 1. Detach is
  // there for state 2, and for state 1 only when no other method is attached to the function or no
  // function is known.
  const bool attach = r->overridden == 0 && !r->compatible.empty();
  const bool del = r->overridden == 1;
  const bool detach = r->overridden == 2 || (r->overridden == 1 && (!r->function || codeEditor_->AttachedCount(*r->function) == 0));
  if (!attach && !del && !detach) return;
  // Created without a parent; setItemWidget below hands it over to the list.
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch();
  const int h = std::max(16, methodList->fontMetrics().height());
  auto make = [&](const char* icon, const QString& tip) {
    auto* b = new QPushButton(box);
    b->setIcon(QIcon(icon));
    b->setToolTip(tip);
    b->setFixedSize(16, h);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
  };
  const gui::DesignMethod* method = r->method;
  if (del) {
    r->deleteBtn = make(":actions/delete.png", tr("Delete"));
    // The handler keeps the design method, which belongs to the class description, and finds the
    // row by it when clicked, because the row may have been replaced.
    connect(r->deleteBtn, &QPushButton::clicked, this, [this, method] {
      for (int i = 0; i < methodList->topLevelItemCount(); ++i)
        if (CodeObject* rec = MethodRecord(methodList->topLevelItem(i)); rec && rec->method == method)
          return DeleteWithConfirmation(methodList->topLevelItem(i));
    });
  }
  if (detach) {
    r->detachBtn = make(":actions/detach.png", tr("Detach"));
    const vx::ClassFunction* function = r->function;
    const int overridden = r->overridden;
    // Function and state are captured by value, so nothing refers to the record if detaching
    // rebuilds the list.
    connect(r->detachBtn, &QPushButton::clicked, this, [this, method, function, overridden] {
      if (codeEditor_) codeEditor_->DetachMethod(*method, function, overridden);
    });
  }
  if (attach) {
    r->attachBtn = make(":actions/attach.png", tr("Attach"));
    QPushButton* button = r->attachBtn;
    // Reacts to the press so that the menu opens like a drop-down. MethodListKey emits the same
    // signal for the A key.
    connect(button, &QPushButton::pressed, this, [this, method, button] {
      for (int i = 0; i < methodList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = methodList->topLevelItem(i);
        if (CodeObject* rec = MethodRecord(it); rec && rec->method == method) {
          std::unique_ptr<QMenu> menu = AttachMenu(it);
          if (!menu) return;
          // popup returns at once, so the menu has to outlive this handler: it is released from
          // the unique_ptr and deletes itself when closed.
          QMenu* m = menu.release();
          m->setAttribute(Qt::WA_DeleteOnClose);
          // The open menu takes the mouse and the button may miss the release, which would leave
          // it drawn as pressed.
          button->setDown(false);
          m->popup(button->mapToGlobal(button->rect().bottomLeft()));
          return;
        }
      }
    });
  }
  methodList->setItemWidget(row, 1, box);
}

// Builds a menu with one entry for each function that fits, or returns null when none does. The
// caller owns the menu. The entries hold the method and function pointers and not the row.
std::unique_ptr<QMenu> Sheet::AttachMenu(QTreeWidgetItem* row) {
  CodeObject* r = MethodRecord(row);
  if (!r || !r->method || r->compatible.empty()) return nullptr;
  attachMethod = r->method;
  auto menu = std::make_unique<QMenu>(this);
  const gui::DesignMethod* method = r->method;
  for (const CompatibleFunction& c : r->compatible) {
    if (!c.function) continue;
    const vx::ClassFunction* fn = c.function;
    menu->addAction(QString::fromStdString(codeEditor_->FunctionName(*fn)), this, [this, method, fn] {
      if (codeEditor_) codeEditor_->AttachMethod(*method, *fn);
    });
  }
  return menu;
}

// Builds the context menu for a row: Override and Attach for a free method, otherwise Go to,
// Detach and then either Delete or Reattach. It returns null without a method row or an editor,
// and the caller owns the result.
std::unique_ptr<QMenu> Sheet::MethodMenu(QTreeWidgetItem* row) {
  CodeObject* r = MethodRecord(row);
  if (!r || !r->method || !codeEditor_) return nullptr;
  attachMethod = r->method;
  const gui::DesignMethod* method = r->method;
  auto menu = std::make_unique<QMenu>(this);
  QFont bold = menu->font();
  bold.setBold(true);
  auto boldAction = [&](const QString& text, auto&& f) {
    QAction* a = menu->addAction(text, this, f);
    // The shortcut is shown in the menu; while the menu is closed the same key is handled by
    // MethodListKey.
    a->setShortcut(QKeySequence(Qt::Key_Return));
    a->setFont(bold);
    return a;
  };
  if (r->overridden == 0) {
    boldAction(tr("&Override"), [this, method] {
      if (codeEditor_) codeEditor_->AddMethod(*method);
    });
    if (!r->compatible.empty()) {
      QMenu* sub = menu->addMenu(tr("&Attach"));
      for (const CompatibleFunction& c : r->compatible) {
        if (!c.function) continue;
        const vx::ClassFunction* fn = c.function;
        sub->addAction(QString::fromStdString(codeEditor_->FunctionName(*fn)), this, [this, method, fn] {
          if (codeEditor_) codeEditor_->AttachMethod(*method, *fn);
        });
      }
    }
    return menu;
  }
  // Copied out of the record, so that the actions stay valid if the list is rebuilt while the menu
  // is open.
  const std::string name = r->name;
  const vx::ClassFunction* function = r->function;
  const int overridden = r->overridden;
  boldAction(tr("&Go to"), [this, name] {
    if (codeEditor_) codeEditor_->GoToMethod(name);
  });
  QAction* detach = menu->addAction(tr("&Detach"), this, [this, method, function, overridden] {
    if (codeEditor_) codeEditor_->DetachMethod(*method, function, overridden);
  });
  detach->setShortcut(QKeySequence(Qt::Key_D));
  if (overridden == 1) {
    QAction* del = menu->addAction(tr("Delete"), this, [this, method] {
      for (int i = 0; i < methodList->topLevelItemCount(); ++i)
        if (CodeObject* rec = MethodRecord(methodList->topLevelItem(i)); rec && rec->method == method && rec->deleteBtn)
          return rec->deleteBtn->click();
    });
    del->setShortcut(QKeySequence(Qt::Key_Delete));
  } else if (r->compatible.size() > 1) {
    QMenu* sub = menu->addMenu(tr("&Reattach"));
    for (const CompatibleFunction& c : r->compatible) {
      if (!c.function || c.function == function) continue;
      const vx::ClassFunction* fn = c.function;
      sub->addAction(QString::fromStdString(codeEditor_->FunctionName(*fn)), this, [this, method, fn] {
        if (codeEditor_) codeEditor_->ReattachMethod(*method, *fn);
      });
    }
  }
  return menu;
}

// Goes to AddMethod whatever the state of the method. Enter differs: in MethodListKey it goes to
// the function when there is one.
void Sheet::MethodDoubleClicked(QTreeWidgetItem* row) {
  CodeObject* r = MethodRecord(row);
  if (r && r->method && codeEditor_) codeEditor_->AddMethod(*r->method);
}

// Carries out a key on the current method through the row's buttons, so a key works only where its
// button exists. It returns true even when nothing happens, which keeps these keys from the list's
// own handling.
bool Sheet::MethodListKey(int key) {
  QTreeWidgetItem* row = methodList->currentItem();
  CodeObject* r = MethodRecord(row);
  if (!r || !codeEditor_) return true;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (r->overridden != 0) codeEditor_->GoToMethod(r->name);
      else MethodDoubleClicked(row);
      break;
    case Qt::Key_A:
      if (r->attachBtn) emit r->attachBtn->pressed();
      break;
    case Qt::Key_Delete:
      // Without a delete button the key falls through to Detach, so Delete on an attached method
      // detaches it. D never deletes.
      if (r->deleteBtn) {
        r->deleteBtn->click();
        break;
      }
      [[fallthrough]];
    case Qt::Key_D:
      if (r->detachBtn) r->detachBtn->click();
      break;
    default:
      break;
  }
  return true;
}

// A callback set in `confirm` answers instead of the dialog. In the dialog only Ok counts as
// consent; closing it or pressing Cancel does not.
bool Sheet::Confirm(const std::string& caption, const std::string& text) {
  if (confirm) return confirm(caption, text);
  return QMessageBox::question(parentWidget(), QString::fromStdString(caption), QString::fromStdString(text),
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// Asks once if the function still holds code and once more if other methods are attached to it, so
// both may have to be confirmed. An empty function that nothing else uses goes without a question.
void Sheet::DeleteWithConfirmation(QTreeWidgetItem* row) {
  CodeObject* r = MethodRecord(row);
  gui::ObjectInfo* node = chosenObject();
  if (!r || !r->method || !r->function || !codeEditor_ || !node) return;
  // Taken before the questions: a dialog runs its own event loop, in which the list may be rebuilt
  // and the record deleted.
  const gui::DesignMethod* method = r->method;
  const vx::ClassFunction* function = r->function;
  const std::string caption = "Delete " + method->name;
  if (!codeEditor_->IsFunctionEmpty(*function, *method, *node) &&
      !Confirm(caption, tr("Method still contains code. Are you sure you want to delete it?").toStdString()))
    return;
  if (codeEditor_->AttachedCount(*function) > 0 &&
      !Confirm(caption, tr("Other methods are still attached to this method. Are you sure you want to delete it?").toStdString()))
    return;
  codeEditor_->DeleteMethod(*method, *function);
}

// ------------------------------------------------------------------ window

bool Sheet::OnActivate(bool active) {
  // Reached when the focus enters the drop box or one of the lists, so the editor is brought up to
  // date before the user works with what they show.
  if (active && codeEditor_) codeEditor_->EnsureUpToDate();
  return true;
}

bool Sheet::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Qt usually reports Shift+Tab as Backtab; the other form is covered as well. Plain Tab has to
  // be tested second, or it would catch the shifted one.
  if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))) {
    dropBox->setFocus();
  } else if (key == Qt::Key_Tab) {
    setSheetSelected(sheetSelected() == SheetType::methods ? SheetType::properties : SheetType::methods);
  } else if (key == Qt::Key_Escape) {
    emit escapePressed();
  }
  return true;
}

// Returns whether the window may really close. On its own the sheet is just hidden and kept for
// the next Show; it closes for good only together with its parent.
bool Sheet::OnClose(bool parentClosing) {
  if (parentClosing) return true;
  hide();
  emit VisibilityChangedByUser();
  return false;
}

void Sheet::Show() {
  // Read before setVisible, since only a sheet that was not on screen may resize the column;
  // raising a visible one leaves the sizes as they are.
  const bool appearing = !isVisible();
  setVisible(true);
  raise();
  emit VisibilityChangedByUser();
  // Once the dock layout has placed it, a sheet that appears takes the room its rows need.
  if (appearing) QTimer::singleShot(0, this, [this] { TakeRoom(); });
}

// The docks that share the sheet's column keep at most two fifths of it.
void Sheet::TakeRoom() {
  // Grows the sheet to three fifths of its column and never shrinks it. A floating or hidden
  // sheet, or one without a main window, is left alone.
  auto* frame = qobject_cast<QMainWindow*>(parentWidget());
  if (!frame || !isVisible() || isFloating()) return;
  const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
  QList<QDockWidget*> others;
  int column = height(), rest = 0;
  for (QDockWidget* d : frame->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    if (d == this || !d->isVisible() || d->isFloating() || frame->dockWidgetArea(d) != area) continue;
    const QRect g = d->geometry();
    if (g.right() < geometry().left() || g.left() > geometry().right() || g.top() == geometry().top())
      continue;  // another column, or tabbed with the sheet
    others.append(d);
    rest += g.height();
  }
  column += rest;
  const int wanted = column * 3 / 5;
  if (height() >= wanted || others.isEmpty()) return;
  // Every dock of the column is given its size: the layout would otherwise
  // take the sheet's new room back from it.
  QList<QDockWidget*> docks{this};
  QList<int> sizes{wanted};
  for (QDockWidget* d : others) {
    docks.append(d);
    // The others share the remainder in proportion to their heights. A sheet of 200 above docks of
    // 300 and 100 makes a column of 600: the sheet gets 360, and the remaining 240 is split into
    // 180 and 60.
    sizes.append(std::max(1, (column - wanted) * d->height() / std::max(1, rest)));
  }
  frame->resizeDocks(docks, sizes, Qt::Vertical);
}

// Ignoring the event is what keeps the dock alive after OnClose has hidden it.
void Sheet::closeEvent(QCloseEvent* event) {
  if (OnClose(parentClosing_)) event->accept();
  else event->ignore();
}

void Sheet::keyPressEvent(QKeyEvent* event) { OnKeyDown(event->key(), event->modifiers()); }

void Sheet::showEvent(QShowEvent* event) {
  // The base class handles the event before listeners of shown() hear of it.
  SheetDock::showEvent(event);
  emit shown();
}

// Focus events are noted and passed on. Tab and Escape are taken from all three widgets, while the
// method keys are taken only from the method list.
bool Sheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    OnActivate(true);
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape) return OnKeyDown(k, key->modifiers());
    if (watched == methodList && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_A ||
                                  k == Qt::Key_Delete || k == Qt::Key_D))
      return MethodListKey(k);
  }
  return SheetDock::eventFilter(watched, event);
}

}  // namespace vide
