// Draws a recorded frame (frame.h) with OpenGL ES 3: the sun, the sky light and the blob shadows
// are worked out in the shaders; the shape meshes live in one pair of buffers, uploaded when a
// new one is added, and the frame's stream in another, uploaded once a frame. Needs the
// front-end's GL context current for every call.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hushwing::renderer {

class FrameList;

// Compiles the shaders and makes the buffers; false with the reason.
bool OpenGpu(std::string& error);
// Frees them; the context must still be current.
void CloseGpu();
// Clears the viewport and draws `frame` into it.
void DrawFrame(const FrameList& frame, glm::ivec2 viewport);
// Compiles and links a GLSL ES 3.00 program; 0 with the reason.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error);

// The renderer as the driver names it.
std::string GpuName();
// The pixels of the frame just drawn (the back buffer, before the swap) as RGB rows from the top;
// false when `size` has no area.
bool ReadFrame(glm::ivec2 size, std::vector<unsigned char>& rgb);

}  // namespace hushwing::renderer
