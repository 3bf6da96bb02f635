// The picture viewer's arithmetic: zoom steps, where the picture lands in
// the window, and the scroll position kept across a zoom. No widget here.
#pragma once

namespace vide {

struct PicturePlacement {
  int x = 0, y = 0;        // destination's top left in the client area
  int width = 0, height = 0;  // the zoomed size
  float sourceX = 0, sourceY = 0;  // where in the picture the drawing starts
  bool scaled = false;     // drawn filtered rather than copied
};

struct PictureScroll {
  int areaWidth = 0, areaHeight = 0;  // the scroll area after the zoom
  int x = 0, y = 0;                   // the scroll position after the zoom
};

// Zoom steps: out by 2/3 while above 0.05, in by 1.5 while below 25. False
// when the zoom stays (no picture or at the limit).
bool ZoomOut(float* zoom, bool hasPicture);
bool ZoomIn(float* zoom, bool hasPicture);

// The picture (w × h) at `zoom`, centred in the client area and scrolled.
PicturePlacement PlacePicture(int w, int h, float zoom, int clientWidth, int clientHeight, int scrollX,
                              int scrollY);

// Keeps the relative scroll position when the zoom goes from `oldZoom` to
// `newZoom`; a picture narrower than the window counts as centred (0.5).
PictureScroll ScrollAfterZoom(int w, int h, float oldZoom, float newZoom, int clientWidth, int clientHeight,
                              int scrollX, int scrollY);

}  // namespace vide
