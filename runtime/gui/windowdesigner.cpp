/*
 * Shows a form with its controls as preview widgets and lets the user select, move, resize, add
 * and delete them. Build makes the form's preview, one for each live child, and a handle overlay
 * on top; previews_ maps each object record to its widget. Input reaches the form through
 * eventFilter and goes on to the mouse and key methods. These change the live Window first, then
 * its preview, and Changed passes the result to the code once a gesture is complete. shownClass_,
 * selected_, adding_ and drag_ carry the state between events.
 */
#include "runtime/gui/windowdesigner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "runtime/gui/preview.h"

namespace vardo::gui {

namespace {

// Draws the selection handles; the mouse goes through it to the form.
class HandleOverlay : public QWidget {
 public:
  HandleOverlay(WindowDesigner& designer, QWidget* form) : QWidget(form), designer_(designer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay covers the whole form, so it must not paint a background over the controls.
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("selectionHandles");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    // Outlines come before the early return below, so they show even when nothing is selected.
    for (const QRect& r : designer_.OutlineRects()) p.drawRect(r);
    const auto rects = designer_.HandleRects();
    // HandleRects fills either all rectangles or none, so testing the first is enough.
    if (rects[0].isNull()) return;
    QRect frame(rects[WindowDesigner::topLeft].center(), rects[WindowDesigner::bottomRight].center());
    p.setPen(QPen(QColor(0, 0, 255), 1, Qt::DashLine));
    p.drawRect(frame);
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 0, 255));
    // With a one-pixel pen drawRect covers one pixel more than the rectangle in each direction,
    // hence the trim.
    for (const QRect& r : rects) p.drawRect(r.adjusted(0, 0, -1, -1));
  }

 private:
  WindowDesigner& designer_;
};

// In pixels of horizontal plus vertical movement, so that a slightly shaky click does not move a
// control.
constexpr int kDragThreshold = 3;
constexpr int kMinimumSize = 4;

}  // namespace

const std::string& WindowDesigner::Name() {
  static const std::string name = "WindowDesigner";
  return name;
}

void WindowDesigner::Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClassDesigner(Name(), [] { return std::make_unique<WindowDesigner>(); });
}

WindowDesigner::WindowDesigner() = default;

// The form is a child of the design area, so it would outlive this designer if not deleted here.
WindowDesigner::~WindowDesigner() { DropForm(); }

void WindowDesigner::DroppedObject(Window* instance, ObjectInfo* object, bool isClass, Window* classInstance) {
  (void)object;
  // A dropped control belongs to the form it was dropped on.
  if (instance && !isClass) instance->master = classInstance;
}

// Tells whether another property had to be changed to suit the new value.
bool WindowDesigner::FixProperty(const com::PropertyInfo& property, Window* instance) {
  // A plain button cannot stay checked.
  if (auto* b = dynamic_cast<Button*>(instance); b && property.name == "isCheckbox" && !b->isCheckbox() && b->checked()) {
    b->setChecked(false);
    return true;
  }
  return false;
}

void WindowDesigner::PrepareTestObject(DesignerBase* designer, Window* test) {
  (void)designer;
  // Defaults are judged against an object placed like the designed ones.
  if (test) test->master = nullptr;
}

void WindowDesigner::Create(DesignerBase* designer) { ClassDesignerBase::Create(designer); }

void WindowDesigner::Reset() {
  DropForm();
  shownClass_ = nullptr;
  selected_ = nullptr;
  adding_ = false;
  drag_ = {};
}

QWidget* WindowDesigner::PreviewOf(const ObjectInfo* object) const {
  auto it = previews_.find(object);
  return it == previews_.end() ? nullptr : it->second.data();
}

QRect WindowDesigner::GeometryOf(const Window& object) {
  return QRect(object.position().x, object.position().y, object.size().w, object.size().h);
}

void WindowDesigner::DropForm() {
  if (QWidget* form = form_.data()) {
    QWidget* area = form->parentWidget();
    QWidget* focus = form->window()->focusWidget();
    const bool focused = focus && (focus == form || form->isAncestorOf(focus));
    // The proxy must go before the focus moves: setFocus on the area would otherwise be passed
    // straight back to the form being deleted.
    if (area && area->focusProxy() == form) area->setFocusProxy(nullptr);
    // Deleted with the focus, the form would leave the keys to nobody.
    if (area && focused) area->setFocus(Qt::OtherFocusReason);
    delete form;
  }
  form_ = nullptr;
  handles_ = nullptr;
  // Deleting the form deleted the control previews and the overlay as its children, so no entry
  // may remain.
  previews_.clear();
}

void WindowDesigner::Build(ObjectInfo* classObject) {
  DropForm();
  // Kept even when there is no instance to show, so a later Refresh can try again.
  shownClass_ = classObject;
  if (!classObject || !classObject->instance) return;
  QWidget* area = designer() ? designer()->designArea() : nullptr;
  // DropForm has already handed the old form's focus to the area, so this also holds when the old
  // form had the keys.
  const bool areaFocused = area && area->window()->focusWidget() == area;
  form_ = CreatePreview(*classObject->instance, area);
  // The form stands at a fixed offset in the area, whatever position its class gives.
  form_->move(8, 8);
  form_->setFocusPolicy(Qt::StrongFocus);
  form_->setMouseTracking(true);
  form_->installEventFilter(this);
  previews_[classObject] = form_;
  // Previews are made in code order, so later siblings lie on top. ObjectAt depends on this when
  // it searches backwards.
  for (const auto& child : classObject->instances) {
    if (child->deleted || !child->instance) continue;
    // DrawsNothing compares a control's background with its master's, so the link must be set for
    // the outlines.
    child->instance->master = classObject->instance.get();
    AddPreview(*child);
  }
  handles_ = new HandleOverlay(*this, form_);
  handles_->setGeometry(form_->rect());
  handles_->show();
  handles_->raise();
  form_->show();
  if (area) {
    // Focus given to the design area, by the user or by the form shown before, goes to this form.
    area->setFocusProxy(form_);
    if (areaFocused) form_->setFocus(Qt::OtherFocusReason);
  }
}

QWidget* WindowDesigner::AddPreview(ObjectInfo& object) {
  QWidget* w = CreatePreview(*object.instance, form_);
  // Clicks go to the designer, not to the control.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->setFocusPolicy(Qt::NoFocus);
  previews_[&object] = w;
  return w;
}

// Making all previews anew also picks up what Highlight cannot: changes to the form itself,
// children added or deleted, or a button turned into a checkbox.
void WindowDesigner::Refresh() {
  if (!shownClass_) return;
  ObjectInfo* keep = selected_;
  Build(shownClass_);
  selected_ = keep;
  Highlight();
}

// Besides marking the selection, this brings each control's preview up to date with its object.
void WindowDesigner::Highlight() {
  for (auto& [object, w] : previews_) {
    // The form is passed over because UpdatePreview would move it from its fixed offset to the
    // object's own position.
    if (!w || w == form_) continue;
    w->setProperty("vardoSelected", object == selected_);
    if (object->instance) UpdatePreview(w, *object->instance);
  }
  UpdateHandles();
}

void WindowDesigner::UpdateHandles() {
  if (!handles_ || !form_) return;
  handles_->setGeometry(form_->rect());
  // A preview added since the last call would otherwise lie above the handles.
  handles_->raise();
  handles_->update();
}

// Finds controls that would be invisible on the form, so the overlay can outline them.
std::vector<QRect> WindowDesigner::OutlineRects() const {
  std::vector<QRect> out;
  if (!shownClass_) return out;
  for (const auto& o : shownClass_->instances) {
    QWidget* w = o->deleted || !o->instance ? nullptr : PreviewOf(o.get());
    if (w && DrawsNothing(*o->instance)) out.push_back(w->geometry().adjusted(0, 0, -1, -1));
  }
  return out;
}

std::array<QRect, WindowDesigner::handleCount> WindowDesigner::HandleRects() const {
  std::array<QRect, handleCount> r{};
  // The form itself gets no handles, so it cannot be resized by dragging.
  QWidget* w = selected_ && selected_ != shownClass_ ? PreviewOf(selected_) : nullptr;
  if (!w) return r;
  const QRect g = w->geometry();
  const int h = handleSize;
  auto at = [h](int x, int y) { return QRect(x - h / 2, y - h / 2, h, h); };
  const int cx = g.left() + g.width() / 2, cy = g.top() + g.height() / 2;
  // Handles are centred just outside the control. At 20, 10 with size 100 by 40, the centres lie
  // at x 19, 70 and 120 and at y 9, 30 and 50.
  const int l = g.left() - 1, t = g.top() - 1, rt = g.left() + g.width(), b = g.top() + g.height();
  r[topLeft] = at(l, t);
  r[top] = at(cx, t);
  r[topRight] = at(rt, t);
  r[right] = at(rt, cy);
  r[bottomRight] = at(rt, b);
  r[bottom] = at(cx, b);
  r[bottomLeft] = at(l, b);
  r[left] = at(l, cy);
  return r;
}

WindowDesigner::Handle WindowDesigner::HandleAt(QPoint point) const {
  const auto rects = HandleRects();
  if (rects[0].isNull()) return none;
  // Each handle catches clicks one pixel beyond its square. Where handles of a small control
  // overlap, the first in Handle order wins.
  for (int i = 0; i < handleCount; ++i)
    if (rects[static_cast<std::size_t>(i)].adjusted(-1, -1, 1, 1).contains(point)) return static_cast<Handle>(i);
  return none;
}

ObjectInfo* WindowDesigner::ObjectAt(QPoint point) const {
  if (!shownClass_) return nullptr;
  // The topmost preview under the point: the last in code order.
  for (auto it = shownClass_->instances.rbegin(); it != shownClass_->instances.rend(); ++it) {
    QWidget* w = PreviewOf(it->get());
    if (w && !(*it)->deleted && w->geometry().contains(point)) return it->get();
  }
  // A point on no control means the form itself.
  return shownClass_;
}

void WindowDesigner::SelectObject(ObjectInfo* object, Window* instance) {
  (void)instance;
  if (!object) {
    selected_ = nullptr;
    Highlight();
    return;
  }
  // A record without a classObject is taken as the class itself.
  ObjectInfo* cls = object->classObject ? object->classObject : object;
  // The form is rebuilt only for another class or for an object that has no preview yet.
  if (cls != shownClass_ || !PreviewOf(object)) Build(cls);
  selected_ = object;
  Highlight();
}

void WindowDesigner::ListToolBoxClasses(DesignerBase* designer) {
  if (!designer) return;
  for (const DesignClassInfo* c : DesignClasses())
    if (c->inToolBox && c->cls != &Window::Class()) designer->AddToolBoxClass(c);
}

// While a toolbox class is chosen, the next click places an object instead of selecting one.
void WindowDesigner::ObjectClassChanged() { adding_ = designer() && designer()->addingClass; }

void WindowDesigner::AddObject() {
  DesignerBase* d = designer();
  if (!d || !d->addingClass || !d->addingClass->create || !form_ || !shownClass_) return;
  std::shared_ptr<Window> instance = d->addingClass->create();
  const Size size = instance->size();
  const Size form = shownClass_->instance->size();
  // In the middle of the form; down and to the right of an object already there.
  QPoint at((form.w - size.w) / 2, (form.h - size.h) / 2);
  // Each shift restarts the search, since the new point may fall on an object already passed. On a
  // 320 by 200 form an 80 by 24 control starts at 120, 88. If an equal one is there, the point
  // moves to 128, 96, then 136, 104, and settles at 144, 112. Only the top left corner is tested,
  // so the controls may still overlap.
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& o : shownClass_->instances)
      if (!o->deleted && o->instance && GeometryOf(*o->instance).contains(at)) {
        at += QPoint(8, 8);
        taken = true;
        break;
      }
  }
  PlaceAt(at, std::move(instance));
}

void WindowDesigner::PlaceAt(QPoint point, std::shared_ptr<Window> instance) {
  adding_ = false;
  DesignerBase* d = designer();
  if (!d || !shownClass_ || !d->addingClass || !d->addingClass->create) return;
  if (!instance) instance = d->addingClass->create();
  // Set first, so CodeAddObject receives the instance already in its place.
  instance->setPosition({point.x(), point.y()});
  ObjectInfo* object = nullptr;
  d->CodeAddObject(instance, &object);
  DroppedObject(instance.get(), object, false, shownClass_->instance.get());
  // Only the new preview is made: the form may be the widget whose event placed it.
  if (object && object->instance && form_) AddPreview(*object)->show();
  // If CodeAddObject gave back no record, this clears the selection.
  selected_ = object;
  Highlight();
}

void WindowDesigner::ClickAt(QPoint point) {
  DesignerBase* d = designer();
  if (!d || !shownClass_) return;
  if (adding_) {
    PlaceAt(point);
    return;
  }
  ObjectInfo* hit = ObjectAt(point);
  selected_ = hit;
  Highlight();
  d->SelectObjectFromDesigner(hit);
}

// The division comes first and drops the remainder: a width of 1000 gives 333 * 2 = 666. A height
// of 240 gives 160, which is raised to 200.
std::string WindowDesigner::CreateNew(const std::string& className, const std::string& baseClass, int width,
                                      int height) {
  // A form of two thirds of the client area, never smaller than a small dialog.
  const int w = std::max(320, width / 3 * 2), h = std::max(200, height / 3 * 2);
  return "import \"vardo\"\n\nclass " + className + " : " + baseClass + "\n{\n   caption = $\"" + className +
         "\";\n   size = { " + std::to_string(w) + ", " + std::to_string(h) + " };\n}\n";
}

bool WindowDesigner::DropAt(const QPoint& globalPos) {
  DesignerBase* d = designer();
  if (!form_ || !d || !d->addingClass) return false;
  // Only where the user sees the form: not where a window over it, or a hidden form, stands.
  QWidget* under = QApplication::widgetAt(globalPos);
  // A control's preview is a descendant of the form, so a drop over one counts as well.
  if (!under || (under != form_ && !form_->isAncestorOf(under))) return false;
  const QPoint point = form_->mapFromGlobal(globalPos);
  PlaceAt(point);
  return true;
}

// Changes the live object and its preview but not the code, so a drag can call it on every move.
// Callers run Changed when they are done.
void WindowDesigner::SetGeometry(ObjectInfo& object, const QRect& r) {
  if (!object.instance) return;
  object.instance->setPosition({r.x(), r.y()});
  // KeyPress does not check sizes itself and relies on this limit.
  object.instance->setSize({std::max(kMinimumSize, r.width()), std::max(kMinimumSize, r.height())});
  if (QWidget* w = PreviewOf(&object)) UpdatePreview(w, *object.instance);
  UpdateHandles();
}

void WindowDesigner::Changed() {
  if (DesignerBase* d = designer()) {
    d->ModifyCode();
    d->UpdateProperties();
  }
}

void WindowDesigner::MousePress(QPoint point) {
  drag_ = {};
  DesignerBase* d = designer();
  if (!d || !shownClass_) return;
  if (adding_) {
    ClickAt(point);
    return;
  }
  const Handle handle = HandleAt(point);
  // Handles are tried first because they lie outside the control, where ObjectAt could find a
  // neighbour or the form.
  ObjectInfo* target = handle != none ? selected_ : ObjectAt(point);
  if (target != selected_) {
    selected_ = target;
    Highlight();
    d->SelectObjectFromDesigner(target);
  }
  if (target && target != shownClass_ && target->instance) {
    drag_.active = true;
    drag_.handle = handle;
    drag_.start = point;
    drag_.startGeometry = GeometryOf(*target->instance);
  }
}

void WindowDesigner::MouseMove(QPoint point) {
  if (!drag_.active || !selected_ || selected_ == shownClass_) return;
  const QPoint delta = point - drag_.start;
  // A move of 1, 1 is ignored and one of 2, 1 starts the drag. Once started, it also follows the
  // mouse back to within the threshold.
  if (!drag_.moved && delta.manhattanLength() < kDragThreshold) return;
  drag_.moved = true;
  // Each move is worked out from the geometry at the press, so limits applied on the way do not
  // add up.
  QRect r = drag_.startGeometry;
  switch (drag_.handle) {
    case none: r.translate(delta); break;
    case topLeft: r.setTopLeft(r.topLeft() + delta); break;
    case top: r.setTop(r.top() + delta.y()); break;
    case topRight: r.setTopRight(r.topRight() + delta); break;
    case right: r.setRight(r.right() + delta.x()); break;
    case bottomRight: r.setBottomRight(r.bottomRight() + delta); break;
    case bottom: r.setBottom(r.bottom() + delta.y()); break;
    case bottomLeft: r.setBottomLeft(r.bottomLeft() + delta); break;
    case left: r.setLeft(r.left() + delta.x()); break;
    default: break;
  }
  // A handle dragged past the opposite edge stops at the smallest size there.
  if (r.width() < kMinimumSize) {
    // The edge opposite the handle must stay put. For a control at x 10 with width 20, the right
    // edge is 29; dragging the left handle to 40 gives width -10, so left becomes 26 and the width
    // 4.
    if (drag_.handle == left || drag_.handle == topLeft || drag_.handle == bottomLeft)
      r.setLeft(r.right() - kMinimumSize + 1);
    else
      r.setWidth(kMinimumSize);
  }
  if (r.height() < kMinimumSize) {
    if (drag_.handle == top || drag_.handle == topLeft || drag_.handle == topRight)
      r.setTop(r.bottom() - kMinimumSize + 1);
    else
      r.setHeight(kMinimumSize);
  }
  SetGeometry(*selected_, r);
}

void WindowDesigner::MouseRelease(QPoint point) {
  // The release point counts as the last move, in case no move event reported it.
  MouseMove(point);
  // A plain click has not moved anything, so it leaves the code alone.
  const bool changed = drag_.active && drag_.moved;
  drag_ = {};
  if (changed) Changed();
}

// Returns false for keys it does not use, which lets eventFilter pass them on.
bool WindowDesigner::KeyPress(int key, Qt::KeyboardModifiers modifiers) {
  DesignerBase* d = designer();
  if (!d || !selected_ || selected_ == shownClass_ || !selected_->instance) return false;
  if (key == Qt::Key_Delete) {
    // The record may be freed by the deletion: nothing here keeps it.
    ObjectInfo* gone = selected_;
    selected_ = nullptr;
    if (QWidget* w = PreviewOf(gone)) delete w;
    // Erased along with the widget and before DeleteObject, so the map keeps no key to a record
    // that may be gone.
    previews_.erase(gone);
    UpdateHandles();
    d->DeleteObject(gone);
    Changed();
    return true;
  }
  QPoint step;
  if (key == Qt::Key_Left) step = {-1, 0};
  else if (key == Qt::Key_Right) step = {1, 0};
  else if (key == Qt::Key_Up) step = {0, -1};
  else if (key == Qt::Key_Down) step = {0, 1};
  else return false;
  QRect r = GeometryOf(*selected_->instance);
  // Shift resizes from the bottom right: Shift+Right widens by one pixel and Shift+Up shortens by
  // one.
  if (modifiers & Qt::ShiftModifier) r.setSize(r.size() + QSize(step.x(), step.y()));
  else r.translate(step);
  SetGeometry(*selected_, r);
  Changed();
  return true;
}

bool WindowDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      // Taking the focus on a click is what brings later Delete and arrow keys to this filter.
      form_->setFocus(Qt::MouseFocusReason);
      MousePress(e->position().toPoint());
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Mouse tracking also sends moves with no button held; they are consumed without effect.
      if (e->buttons() & Qt::LeftButton) MouseMove(e->position().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) MouseRelease(e->position().toPoint());
      return true;
    }
    case QEvent::KeyPress: {
      auto* e = static_cast<QKeyEvent*>(event);
      if (KeyPress(e->key(), e->modifiers())) return true;
      break;
    }
    case QEvent::Resize:
      // The overlay must cover the new size; the event itself still goes on to the form.
      UpdateHandles();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vardo::gui
