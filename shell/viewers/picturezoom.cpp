/*
 * Works out zoom steps, the place of a zoomed picture in its view and the scroll position after a
 * zoom, as arithmetic without widgets.
 */
#include "shell/viewers/picturezoom.h"

#include <algorithm>

namespace vide {

bool ZoomOut(float* zoom, bool hasPicture) {
  if (!hasPicture || !(*zoom > 0.05f)) return false;
  *zoom = float(*zoom * 0.6666666666666666);
  return true;
}

bool ZoomIn(float* zoom, bool hasPicture) {
  // The limit is tested before the step, so zooming in from 1 ends at about 25.6.
  if (!hasPicture || !(*zoom < 25)) return false;
  *zoom = float(*zoom * 1.5);
  return true;
}

PicturePlacement PlacePicture(int w, int h, float zoom, int clientWidth, int clientHeight, int scrollX,
                              int scrollY) {
  PicturePlacement p;
  p.width = int(float(w) * zoom);
  p.height = int(zoom * float(h));
  p.x = std::max(0, (clientWidth - p.width) / 2);
  p.y = std::max(0, (clientHeight - p.height) / 2);
  p.scaled = p.width != w || p.height != h;
  p.sourceX = p.scaled ? float(scrollX) / zoom : float(scrollX);
  p.sourceY = p.scaled ? float(scrollY) / zoom : float(scrollY);
  return p;
}

PictureScroll ScrollAfterZoom(int w, int h, float oldZoom, float newZoom, int clientWidth, int clientHeight,
                              int scrollX, int scrollY) {
  const double oldW = double(w) * oldZoom, oldH = double(h) * oldZoom;
  // The scroll position is carried over as a fraction of its range: 150 of 300 stays at half. A
  // picture that fitted had no range and starts from its middle.
  const double fx = oldW > clientWidth ? scrollX / (oldW - clientWidth) : 0.5;
  const double fy = oldH > clientHeight ? scrollY / (oldH - clientHeight) : 0.5;
  const double newW = double(w) * newZoom, newH = double(h) * newZoom;
  PictureScroll s;
  s.areaWidth = int(newW);
  s.areaHeight = int(newH);
  s.x = int(std::max(0.0, newW - clientWidth) * fx);
  s.y = int(std::max(0.0, newH - clientHeight) * fy);
  return s;
}

}  // namespace vide
