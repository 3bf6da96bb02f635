// How the debug views share the main window's dock areas when they first
// show: the call stack takes 80 % of the width beside the threads view (its
// frame lines are long, thread ids short), and the watches view gets the
// width its three columns were made with, so that its Value column shows.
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
