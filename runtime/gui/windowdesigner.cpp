#include "runtime/gui/windowdesigner.h"

#include <QMouseEvent>

#include "runtime/gui/preview.h"

namespace vardo::gui {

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

WindowDesigner::~WindowDesigner() { delete form_.data(); }

void WindowDesigner::DroppedObject(Window* instance, ObjectInfo* object, bool isClass, Window* classInstance) {
  (void)object;
  // A dropped control belongs to the form it was dropped on.
  if (instance && !isClass) instance->master = classInstance;
}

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
  delete form_.data();
  form_ = nullptr;
  previews_.clear();
  shownClass_ = nullptr;
  selected_ = nullptr;
  adding_ = false;
}

QWidget* WindowDesigner::PreviewOf(const ObjectInfo* object) const {
  auto it = previews_.find(object);
  return it == previews_.end() ? nullptr : it->second.data();
}

void WindowDesigner::Build(ObjectInfo* classObject) {
  delete form_.data();
  form_ = nullptr;
  previews_.clear();
  shownClass_ = classObject;
  if (!classObject || !classObject->instance) return;
  QWidget* area = designer() ? designer()->designArea() : nullptr;
  form_ = CreatePreview(*classObject->instance, area);
  form_->move(8, 8);
  form_->installEventFilter(this);
  previews_[classObject] = form_;
  for (const auto& child : classObject->instances) {
    if (child->deleted || !child->instance) continue;
    child->instance->master = classObject->instance.get();
    QWidget* w = CreatePreview(*child->instance, form_);
    // Clicks go to the designer, not to the control.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    previews_[child.get()] = w;
  }
  form_->show();
}

void WindowDesigner::Refresh() {
  if (!shownClass_) return;
  ObjectInfo* keep = selected_;
  Build(shownClass_);
  selected_ = keep;
  Highlight();
}

void WindowDesigner::Highlight() {
  for (auto& [object, w] : previews_) {
    if (!w || w == form_) continue;
    w->setProperty("vardoSelected", object == selected_);
    if (object->instance) UpdatePreview(w, *object->instance);
    if (object == selected_) w->setStyleSheet(w->styleSheet() + " border: 1px dashed #0000FF;");
  }
}

void WindowDesigner::SelectObject(ObjectInfo* object, Window* instance) {
  (void)instance;
  if (!object) {
    selected_ = nullptr;
    Highlight();
    return;
  }
  ObjectInfo* cls = object->classObject ? object->classObject : object;
  if (cls != shownClass_ || !PreviewOf(object)) Build(cls);
  selected_ = object;
  Highlight();
}

void WindowDesigner::ListToolBoxClasses(DesignerBase* designer) {
  if (!designer) return;
  for (const DesignClassInfo* c : DesignClasses())
    if (c->inToolBox && c->cls != &Window::Class()) designer->AddToolBoxClass(c);
}

void WindowDesigner::AddObject() { adding_ = designer() && designer()->addingClass; }

void WindowDesigner::ClickAt(QPoint point) {
  DesignerBase* d = designer();
  if (!d || !shownClass_) return;
  if (adding_ && d->addingClass && d->addingClass->create) {
    adding_ = false;
    std::shared_ptr<Window> instance = d->addingClass->create();
    instance->setPosition({point.x(), point.y()});
    ObjectInfo* object = nullptr;
    d->CodeAddObject(instance, &object);
    DroppedObject(instance.get(), object, false, shownClass_->instance.get());
    Build(shownClass_);
    selected_ = object;
    Highlight();
    return;
  }
  ObjectInfo* hit = shownClass_;
  // The topmost preview under the point: the last in code order.
  for (auto it = shownClass_->instances.rbegin(); it != shownClass_->instances.rend(); ++it) {
    QWidget* w = PreviewOf(it->get());
    if (w && w->geometry().contains(point)) {
      hit = it->get();
      break;
    }
  }
  selected_ = hit;
  Highlight();
  d->SelectObjectFromDesigner(hit);
}

bool WindowDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::MouseButtonPress) {
    ClickAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vardo::gui
