// How the debug views share the main window's bottom area with the output
// panel when they first show: the watches view gets the width its three
// columns were made with, up to a little over half the row; the
// call stack and threads views sit below the output panel, sharing its
// height, the call stack 80 % of the width beside the threads view (its
// frame lines are long, thread ids short). The area's height stays, so the
// documents above do not move; views that come back (the next session)
// take the sizes they had.
#pragma once

class QMainWindow;

namespace vide {

class CallStackView;
class ThreadsView;
class WatchesView;

// Sizes what became visible and was not sized yet; later the user's own
// sizes stay.
void SizeDebugDocks(QMainWindow& frame, CallStackView& callStack, ThreadsView& threads, WatchesView& watches);

// The share of the call stack view beside the threads view.
inline constexpr double callStackShare = 0.8;

}  // namespace vide
