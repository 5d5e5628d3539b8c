// OpenGL ES 3.0, the one dialect of every front-end: an ES 3 context on the desktop (Debian's
// libgles-dev), WebGL 2 through emscripten's headers in a browser.
#pragma once

#include <GLES3/gl3.h>
