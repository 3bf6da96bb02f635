// libvx.so keeps its C++ symbols to itself, so the editor builds the
// library's one implementation of the class and scope records' look-ups into
// its own code, as it does the position record's.
#include "vx/core/symbols.cpp"
