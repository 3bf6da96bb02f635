/*
 * Draws the tool button list that a ToolBoxModel keeps and feeds the user's mouse actions back
 * into that model. The event filter on the buttons turns left presses, double-clicks and releases
 * into Push, DoubleClick and Release. The model answers through the hooks made by HooksFor, which
 * act on the active designer or the linked editor, or call Rebuild to replace the buttons. Checked
 * states are copied from the model, which holds the choice itself.
 */
#include "editor/sheet/toolbox.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "runtime/gui/designerbase.h"

namespace vide {

namespace gui = vardo::gui;

namespace {

// Takes the address of the editor member, not its value, so the hooks follow whichever editor is
// linked when they run. The constructor calls this while setting up model_, which is declared
// before editor_, so the pointer must not be read here.
ToolBoxModel::Hooks HooksFor(ToolBox& box, ToolBoxEditor** editor, std::function<void()> rebuild) {
  ToolBoxModel::Hooks h;
  h.hasActiveDesigner = [] { return gui::GetActiveDesigner() != nullptr; };
  h.setObjectClass = [](const std::string* name) {
    gui::DesignerBase* d = gui::GetActiveDesigner();
    if (!d) return;
    // A null name clears the class to place, and the designer is told in both cases.
    d->addingClass = name ? gui::FindDesignClass(*name) : nullptr;
    d->PlaceNextObject();
  };
  h.isDragging = [] {
    gui::DesignerBase* d = gui::GetActiveDesigner();
    return d && d->dragging;
  };
  h.setDragging = [](bool on) {
    if (gui::DesignerBase* d = gui::GetActiveDesigner()) d->dragging = on;
  };
  h.listClasses = [editor](const void*) {
    if (*editor) (*editor)->ListToolBoxClasses();
  };
  h.startAddingObject = [editor] {
    if (*editor) (*editor)->StartAddingObject();
  };
  h.notifyWatchers = std::move(rebuild);
  (void)box;
  return h;
}

}  // namespace

ToolBox::ToolBox(QWidget* parent)
    : FormDock("toolBox", tr("Toolbox"), parent),
      model_(HooksFor(*this, &editor_, [this] { Rebuild(); }), tr("Pointer").toStdString()) {
  auto* body = new QWidget(this);
  body->setObjectName("toolBoxBody");
  QPalette pal = body->palette();
  pal.setColor(QPalette::Window, QColor(0xE5, 0xEA, 0xF5));
  body->setPalette(pal);
  body->setAutoFillBackground(true);
  layout_ = new QVBoxLayout(body);
  layout_->setContentsMargins(5, 5, 5, 5);
  layout_->setSpacing(0);
  // The main window's View menu stands for this one: the dock has no menu bar.
  viewMenu = new QMenu(tr("View"), this);
  viewMenu->addAction(tr("View Toolbox"));
  // The stretch stays last and pushes the buttons to the top: Rebuild inserts each one in front of
  // it.
  layout_->addStretch();
  setWidget(body);
  resize(150, 300);
  // Comes last because Rebuild needs both layout_ and the dock's widget.
  Rebuild();
}

ToolBox::~ToolBox() = default;

void ToolBox::setEditor(ToolBoxEditor* editor) { editor_ = editor; }

void ToolBox::setCodeEditor(Document* document) {
  FormDock::setCodeEditor(document);
  ToolBoxEditor* e = document && editorOf ? editorOf(document) : nullptr;
  if (e != editor_) {
    // The new editor is stored before the class is selected, since the class listing hook reads
    // editor_. When the editor is unchanged, the present selection stays.
    editor_ = e;
    SetSelectedClass(e ? e->SelectedClass() : nullptr);
  }
}

void ToolBox::SetSelectedClass(const gui::ObjectInfo* classObject) {
  model_.SetSelectedClass(classObject, classObject && classObject->instance);
}

void ToolBox::AddControl(const std::string& className) { model_.AddControl(className); }

void ToolBox::Rebuild() {
  // A button may be the one whose click rebuilds the list: it goes later.
  for (QAbstractButton* b : buttons_) {
    // Deletion waits for the event loop, so the old button is hidden and unhooked at once.
    b->hide();
    b->removeEventFilter(this);
    b->deleteLater();
  }
  buttons_.clear();
  const auto& model = model_.buttons();
  for (std::size_t i = 0; i < model.size(); ++i) {
    auto* b = new QToolButton(widget());
    b->setObjectName(i == 0 ? QString("pointer") : QString::fromStdString(model[i].id));
    b->setText(QString::fromStdString(model[i].text));
    b->setCheckable(true);
    b->setChecked(model[i].checked);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumWidth(120);
    b->setFixedHeight(ToolBoxModel::kButtonHeight);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(this);
    layout_->insertWidget(static_cast<int>(i), b);
    buttons_.push_back(b);
  }
}

void ToolBox::Push(std::size_t index) {
  model_.Push(index);
  const auto& model = model_.buttons();
  // The states are read after the push, and both sizes bound the loop in case the lists differ in
  // length.
  for (std::size_t i = 0; i < buttons_.size() && i < model.size(); ++i) buttons_[i]->setChecked(model[i].checked);
}

void ToolBox::DoubleClick(std::size_t index) { model_.DoubleClick(index); }

// Ends a drag. The active designer is offered the point first, and the editor's code only when the
// designer declines. False means that there was nothing to drop or that neither took it.
bool ToolBox::Release(const QPoint& globalPos) {
  if (!model_.Release()) return false;
  if (gui::DesignerBase* d = gui::GetActiveDesigner(); d && d->DropObjectAt(globalPos)) return true;
  return editor_ && editor_->DroppedOnCode(globalPos);
}

bool ToolBox::eventFilter(QObject* watched, QEvent* event) {
  // The list's size stands for "not one of our buttons".
  std::size_t index = buttons_.size();
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i] == watched) index = i;
  if (index == buttons_.size()) return FormDock::eventFilter(watched, event);
  auto* e = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (e->button() != Qt::LeftButton) break;
      pressed_ = true;
      Push(index);
      // Taking the press keeps the button from toggling itself, so its checked state comes from
      // the model alone.
      return true;
    case QEvent::MouseButtonDblClick:
      if (e->button() != Qt::LeftButton) break;
      DoubleClick(index);
      return true;
    case QEvent::MouseButtonRelease:
      // The button keeps the mouse while it is held: the release comes here
      // wherever it happens.
      if (e->button() != Qt::LeftButton || !pressed_) break;
      // Cleared on each handled release. A double-click arrives as press, release, double-click,
      // release, and the last release finds the flag false and drops nothing.
      pressed_ = false;
      Release(e->globalPosition().toPoint());
      return true;
    default:
      break;
  }
  return FormDock::eventFilter(watched, event);
}

void ToolBox::keyPressEvent(QKeyEvent* event) {
  // Escape hands the keys back to the document; every key is the toolbox's.
  if (event->key() == Qt::Key_Escape) {
    if (QWidget* w = parentWidget()) w->setFocus();
  }
  event->accept();
}

}  // namespace vide
