/*
 * Builds a Qt widget that stands in for a designable object and keeps it in step with the object's
 * properties. CreatePreview picks the widget class from the object's dynamic type, then leaves all
 * filling to UpdatePreview, so new and refreshed previews share one path. UpdatePreview checks the
 * widget's type as well as the object's.
 */
#include "runtime/gui/preview.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardo::gui {
namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Red sits in bits 16 to 23, so 0xD4D0C8 gives "#d4d0c8"; higher bits are dropped.
QString ColorName(Color c) { return QColor::fromRgb(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF).name(); }

void Place(QWidget* w, const Window& object) {
  w->setGeometry(object.position().x, object.position().y, object.size().w, object.size().h);
  // A design shows its hidden objects too: they must be seen to be picked.
  w->setVisible(true);
  // Qt passes a style sheet on to child widgets, so the caption label inside a frame takes the
  // frame's colours.
  w->setStyleSheet(QString("color: %1; background-color: %2;")
                       .arg(ColorName(object.foreground()), ColorName(object.background())));
}

}  // namespace

QWidget* CreatePreview(const Window& object, QWidget* parent) {
  QWidget* w = nullptr;
  if (dynamic_cast<const Button*>(&object)) {
    w = static_cast<const Button&>(object).isCheckbox() ? static_cast<QWidget*>(new QCheckBox(parent))
                                                          : new QPushButton(parent);
  } else if (dynamic_cast<const Label*>(&object)) {
    w = new QLabel(parent);
  } else if (auto* e = dynamic_cast<const EditBox*>(&object)) {
    w = e->multiLine() ? static_cast<QWidget*>(new QPlainTextEdit(parent)) : new QLineEdit(parent);
  } else {
    auto* frame = new QFrame(parent);
    auto* title = new QLabel(frame);
    title->setObjectName("caption");
    title->setGeometry(0, 0, object.size().w, 18);
    w = frame;
  }
  w->setProperty("vardoClass", Text(object.GetClass().name));
  UpdatePreview(w, object);
  return w;
}

// A button has a face of its own, so it counts as visible even without text. An edit box is judged
// by its contents, the rest by their caption.
bool DrawsNothing(const Window& object) {
  if (dynamic_cast<const Button*>(&object)) return false;
  const auto* edit = dynamic_cast<const EditBox*>(&object);
  if (!(edit ? edit->contents() : object.caption()).empty() || object.borderStyle() != BorderStyle::none) return false;
  return object.background() == (object.master ? object.master->background() : formColor);
}

void UpdatePreview(QWidget* w, const Window& object) {
  if (!w) return;
  Place(w, object);
  if (auto* b = dynamic_cast<const Button*>(&object)) {
    // The widget's class was fixed at creation. The cast follows what the widget is, not what
    // isCheckbox says now.
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
      check->setText(Text(b->caption()));
      check->setChecked(b->checked());
    } else if (auto* push = qobject_cast<QPushButton*>(w)) {
      push->setText(Text(b->caption()));
      push->setDefault(b->isDefault());
    }
  } else if (auto* l = dynamic_cast<const Label*>(&object)) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setText(Text(l->caption()));
      Qt::Alignment a = l->alignment() == Alignment::right    ? Qt::AlignRight
                        : l->alignment() == Alignment::center ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
      label->setAlignment(a | Qt::AlignVCenter);
    }
  } else if (auto* e = dynamic_cast<const EditBox*>(&object)) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->setText(Text(e->contents()));
      line->setReadOnly(e->readOnly());
      // Set after the text, the limit also cuts what is shown: with 3, "hello" becomes "hel".
      // 32767 is QLineEdit's own default.
      line->setMaxLength(e->maxLineSize() > 0 ? e->maxLineSize() : 32767);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
      text->setPlainText(Text(e->contents()));
      text->setReadOnly(e->readOnly());
    }
  } else if (auto* frame = qobject_cast<QFrame*>(w)) {
    frame->setFrameShape(object.borderStyle() == BorderStyle::none ? QFrame::NoFrame : QFrame::Box);
    if (auto* title = frame->findChild<QLabel*>("caption", Qt::FindDirectChildrenOnly)) {
      title->setText(Text(object.caption()));
      // No layout manages the caption, so its width must follow the object's here.
      title->setGeometry(0, 0, object.size().w, 18);
    }
  }
}

}  // namespace vardo::gui
