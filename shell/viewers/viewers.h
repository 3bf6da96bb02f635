// What the shell calls to open a viewer document or the about box.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace vide {

// The document kinds of these viewers by lower-case extension.
bool IsPictureExtension(const QString& extension);  // bmp, pcx, jpg, jpeg, gif, png
bool IsModelExtension(const QString& extension);    // 3ds

// A model viewer (a QWidget that is a Document) for `path`, loaded. It is
// made even when the model cannot be read, showing why; `error` then holds
// the same text ("" on success).
QWidget* OpenModelViewer(const QString& path, QWidget* parent, QString* error = nullptr);
// A picture viewer (a QWidget that is a Document) for `path`, loaded; the same
// rule for pictures that cannot be read.
QWidget* OpenPictureViewer(const QString& path, QWidget* parent, QString* error = nullptr);

// The modal about box over `parent`. Refusing the licences runs `quitIDE`;
// without one the parent's top-level window is closed (which asks about
// unsaved documents), or the application quits when there is no parent.
void ShowAboutBox(QWidget* parent, std::function<void()> quitIDE = {});

}  // namespace vide
