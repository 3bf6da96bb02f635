/*
 * Builds each view or dialog and returns it ready for use, with its colours applied as the last
 * step by a shared helper. The two margin-drawing views also get their painter and font here,
 * before the caller sees them.
 */
#include "debugger/views/factories.h"

#include "settings/colorscheme.h"

namespace vide {

namespace {

// Being a template, it returns the concrete view type, so callers need no cast. A null scheme
// leaves the widget's colours as its constructor set them.
template <typename View>
View* Finish(View* view, const IDEColorScheme* scheme) {
  if (scheme) view->ApplyColorScheme(*scheme);
  return view;
}

}  // namespace

BreakpointsView* CreateBreakpointsView(BreakpointsModel& model, QWidget* parent, const IDEColorScheme* scheme) {
  return Finish(new BreakpointsView(model, parent), scheme);
}

WatchesView* CreateWatchesView(WatchesModel& model, QWidget* parent, const IDEColorScheme* scheme) {
  return Finish(new WatchesView(model, parent), scheme);
}

CallStackView* CreateCallStackView(CallStackModel& model, MarginPainter painter, const QFont& logFont,
                                   QWidget* parent, const IDEColorScheme* scheme) {
  auto* view = new CallStackView(model, parent);
  // The painter arrived by value, so it can be moved into the view without touching the caller's
  // copy.
  view->SetMarginPainter(std::move(painter));
  view->SetTextFont(logFont);
  return Finish(view, scheme);
}

ThreadsView* CreateThreadsView(ThreadsModel& model, MarginPainter painter, const QFont& logFont, QWidget* parent,
                               const IDEColorScheme* scheme) {
  auto* view = new ThreadsView(model, parent);
  view->SetMarginPainter(std::move(painter));
  view->SetTextFont(logFont);
  return Finish(view, scheme);
}

GDBDialog* CreateGDBDialog(GdbConsole* console, const QFont& logFont, QWidget* parent,
                           const IDEColorScheme* scheme) {
  auto* dialog = new GDBDialog(console, parent);
  QFont font = logFont;  // a copy: face, size, bold, italic
  dialog->SetTextFont(font);
  return Finish(dialog, scheme);
}

}  // namespace vide
