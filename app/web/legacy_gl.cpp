// While the world and the UI are drawn through OpenGL 2 calls, the browser build runs them on
// emscripten's emulation of that API over WebGL, which lacks the attribute stack Dear ImGui's
// OpenGL 2 back-end saves its state on. Every draw sets the state it needs, so saving none is
// enough here. This file goes with the OpenGL 2 drawing.
#include <GL/gl.h>

extern "C" {
void glPushAttrib(GLbitfield) {}
void glPopAttrib() {}
}
