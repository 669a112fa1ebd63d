#pragma once

#include <QString>

namespace zv {

// The OpenGL renderer string names a rasterizer that runs on the processor (Mesa's llvmpipe
// and softpipe, OpenSWR, Windows' GDI Generic): no graphics hardware draws.
bool isSoftwareOpenGlRenderer(const QString &renderer);

// Draws the views with Qt Quick's software renderer when OpenGL would run on the processor.
// That one repaints only what changed, where software OpenGL draws the whole window on every
// frame of any animation on every core (a spinner cost four to six cores); with graphics
// hardware, or when the environment chose a backend, nothing changes. Call once before the
// first window.
void chooseSceneGraphBackend();

} // namespace zv
