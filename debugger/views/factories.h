// How the shell makes the debug views. Each view is a child of `parent`
// (the main window, which docks it) and is hidden when made; `scheme`, when
// given, colours its list or text box. The models must outlive the views.
#pragma once

#include <QFont>

#include "debugger/views/breakpointsview.h"
#include "debugger/views/callstackview.h"
#include "debugger/views/gdbdialog.h"
#include "debugger/views/models.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"

namespace vide {

class IDEColorScheme;

BreakpointsView* CreateBreakpointsView(BreakpointsModel& model, QWidget* parent,
                                       const IDEColorScheme* scheme = nullptr);
WatchesView* CreateWatchesView(WatchesModel& model, QWidget* parent, const IDEColorScheme* scheme = nullptr);
// `painter` draws the margin icons (the shell's bitmaps through
// DrawLineMarginIcon); `logFont` is the shell's fixed-pitch font.
CallStackView* CreateCallStackView(CallStackModel& model, MarginPainter painter, const QFont& logFont,
                                   QWidget* parent, const IDEColorScheme* scheme = nullptr);
ThreadsView* CreateThreadsView(ThreadsModel& model, MarginPainter painter, const QFont& logFont, QWidget* parent,
                               const IDEColorScheme* scheme = nullptr);
// A top-level window (stays on top); nothing in the IDE opens it by itself.
GDBDialog* CreateGDBDialog(GdbConsole* console, const QFont& logFont, QWidget* parent = nullptr,
                           const IDEColorScheme* scheme = nullptr);

}  // namespace vide
