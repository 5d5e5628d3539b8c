// Draws Dear ImGui's frame (the canvases, the ads, the developer overlay) with OpenGL ES 3, the
// flat shapes untextured. ImGui draws everything through its font atlas, shapes from the atlas's
// white pixel; on a software rasteriser a textured pixel costs several times a plain one, and the
// white pixel times a colour is that colour, so the picture is the same. The drawing sets the GL
// state it needs and reads none back, since in a browser every read waits for the GPU process.
#pragma once

#include <string>

#include <imgui.h>

namespace hushwing::renderer {

// Stretches of flat triangles covering fewer pixels than this stay textured: turning texturing
// off and on again costs about as much as this many textured pixels.
inline constexpr float kMinUntexturedArea = 8000.0f;

// Makes the programs and buffers in the current GL context, after ImGui's context is made; false
// with the reason. CloseOverlay frees them, with the context still current.
bool OpenOverlay(std::string& error);
void CloseOverlay();
// Before ImGui::NewFrame, every frame: uploads the font atlas when it was (re)built.
void NewOverlayFrame();
// ImGui::Render, then the frame's draw lists as UntextureFlatFills leaves them, over what is
// drawn already; blending, depth test and scissor are left off. Call once a frame after the
// frame's ImGui drawing.
void RenderOverlay();

// Splits the draw commands of `list` that use `atlas` into stretches: the triangles that take only
// `whitePixel` from it, covering at least `minArea` pixels together, are drawn between callbacks
// that turn texturing off and back on. Triangles keep their order; other commands are left as they
// are, and every callback of the list runs with texturing on.
void UntextureFlatFills(ImDrawList& list, ImVec2 whitePixel, ImTextureID atlas, float minArea = kMinUntexturedArea);

// The callbacks UntextureFlatFills puts around an untextured stretch: RenderOverlay draws what
// lies between them with its flat program.
void TexturingOff(const ImDrawList*, const ImDrawCmd*);
void TexturingOn(const ImDrawList*, const ImDrawCmd*);

}  // namespace hushwing::renderer
