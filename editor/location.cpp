// libvx.so keeps its C++ symbols to itself, so the editor builds the
// library's one implementation of the position record into its own code.
#include "vx/core/location.cpp"
