/*
 * Draws the device's simulated ads over the game with ImGui and handles taps and the back action
 * for them. No state is kept here: each call asks the current device's ad network what is showing,
 * so drawing and input follow the same source. A true result from the input functions tells the
 * caller that the ad has taken the event.
 */
#include "app/renderer/ads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "platform/device.h"

namespace hushwing::renderer {

namespace {

// Left and top edges are inside, right and bottom edges outside, so touching boxes never share a
// point.
struct Box {
  ImVec2 min, max;
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

// The close button in the top right corner, sized to the screen as a phone's ads are.
Box CloseButton(glm::vec2 screen) {
  // Both drawing and hit testing use this box, which keeps them in step. A screen 720 wide gives a
  // side of 64.8 and a margin of 25.92; below about 489 the minimum side of 44 takes over.
  const float side = std::max(44.0f, screen.x * 0.09f), margin = side * 0.4f;
  return {ImVec2(screen.x - margin - side, margin), ImVec2(screen.x - margin, margin + side)};
}

// Measures the text without wrapping and rounds the corner to whole pixels, which keeps glyphs
// from being blurred by a fractional position.
void Centred(ImDrawList& draw, ImFont* font, float size, glm::vec2 centre, ImU32 color, const char* text) {
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
  draw.AddText(font, size, ImVec2(std::round(centre.x - extent.x * 0.5f), std::round(centre.y - extent.y * 0.5f)),
               color, text);
}

void DrawBanner(ImDrawList& draw, glm::vec2 screen, const platform::AdSize& size, ImFont* regular, ImFont* bold) {
  // The banner keeps its shape across the width of the screen, never taller than a sixth of it.
  const float aspect = size.width > 0 && size.height > 0 ? float(size.height) / float(size.width) : 50.0f / 320.0f;
  // A 320 x 50 ad on a 720 x 1280 screen is 112.5 high, below the cap of 213.3. A size with a zero
  // or negative side falls back to that same shape.
  const float height = std::min(screen.x * aspect, screen.y / 6.0f);
  const ImVec2 a(0, screen.y - height), b(screen.x, screen.y);
  draw.AddRectFilled(a, b, IM_COL32(250, 250, 252, 255));
  draw.AddLine(a, ImVec2(b.x, a.y), IM_COL32(200, 200, 210, 255), 2.0f);
  const float unit = height * 0.3f;
  draw.AddRectFilled(ImVec2(a.x + unit * 0.3f, a.y + unit * 0.3f), ImVec2(a.x + unit * 1.6f, a.y + unit * 1.1f),
                     IM_COL32(255, 190, 30, 255), 3.0f);
  draw.AddText(bold, unit * 0.6f, ImVec2(a.x + unit * 0.5f, a.y + unit * 0.42f), IM_COL32(60, 40, 0, 255), "Ad");
  Centred(draw, bold, unit * 1.1f, {screen.x * 0.5f, a.y + height * 0.42f}, IM_COL32(40, 60, 120, 255),
          "Puzzle Garden: play free!");
  char text[48];
  std::snprintf(text, sizeof text, "test banner %d x %d", size.width, size.height);
  Centred(draw, regular, unit * 0.7f, {screen.x * 0.5f, a.y + height * 0.78f}, IM_COL32(120, 120, 140, 255), text);
}

void DrawFullScreen(ImDrawList& draw, glm::vec2 screen, const platform::AdScreen& ad, double left, ImFont* regular,
                    ImFont* bold) {
  const bool rewarded = ad.fullScreenFormat == platform::AdFormat::Rewarded;
  draw.AddRectFilled(ImVec2(0, 0), ImVec2(screen.x, screen.y), IM_COL32(14, 16, 30, 255));
  // A made-up advertised game: a sunny card with a title and an install button.
  const float u = screen.x / 10.0f;
  // On a 720 x 1280 screen u is 72 and the card starts at 217.6, so the install button ends 12.5 u
  // lower at 1117.6, above the countdown centred at 1193.6.
  const ImVec2 card(screen.x * 0.5f - 4 * u, screen.y * 0.17f);  // leaves room under INSTALL for the countdown
  draw.AddRectFilled(card, ImVec2(card.x + 8 * u, card.y + 8 * u), IM_COL32(255, 176, 50, 255), u * 0.6f);
  draw.AddCircleFilled(ImVec2(screen.x * 0.5f, card.y + 3.4f * u), 2.0f * u, IM_COL32(255, 236, 120, 255), 40);
  for (int i = 0; i < 3; ++i)
    draw.AddRectFilled(ImVec2(card.x + (0.8f + 2.3f * float(i)) * u, card.y + 6 * u),
                       ImVec2(card.x + (2.6f + 2.3f * float(i)) * u, card.y + 7.4f * u),
                       IM_COL32(90 + 50 * i, 200, 120, 255), u * 0.3f);
  Centred(draw, bold, u * 0.8f, {screen.x * 0.5f, card.y + 9.2f * u}, IM_COL32(255, 255, 255, 255), "Puzzle Garden");
  Centred(draw, regular, u * 0.45f, {screen.x * 0.5f, card.y + 10.2f * u}, IM_COL32(190, 196, 220, 255),
          rewarded ? "Rewarded video: watch it to the end" : "Interstitial ad");
  const ImVec2 install(screen.x * 0.5f - 2.6f * u, card.y + 11.2f * u);
  draw.AddRectFilled(install, ImVec2(install.x + 5.2f * u, install.y + 1.3f * u), IM_COL32(70, 190, 90, 255),
                     u * 0.65f);
  Centred(draw, bold, u * 0.6f, {screen.x * 0.5f, install.y + 0.65f * u}, IM_COL32(255, 255, 255, 255), "INSTALL");
  char text[64];
  // Clamped because the closing time may already have passed when this frame is drawn.
  std::snprintf(text, sizeof text, "closes by itself in %.0f s", std::max(0.0, left));
  Centred(draw, regular, u * 0.4f, {screen.x * 0.5f, screen.y - 1.2f * u}, IM_COL32(150, 156, 180, 255), text);
  Centred(draw, regular, u * 0.32f, {screen.x * 0.5f, screen.y - 0.7f * u}, IM_COL32(110, 116, 140, 255),
          ad.fullScreenAdUnit.c_str());
  // The visible disc is inscribed in the box, while taps count in the whole square, corners
  // included.
  const Box close = CloseButton(screen);
  const ImVec2 c((close.min.x + close.max.x) * 0.5f, (close.min.y + close.max.y) * 0.5f);
  const float r = (close.max.x - close.min.x) * 0.5f, k = r * 0.4f;
  draw.AddCircleFilled(c, r, IM_COL32(255, 255, 255, 60), 24);
  draw.AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), IM_COL32(255, 255, 255, 230), r * 0.18f);
  draw.AddLine(ImVec2(c.x + k, c.y - k), ImVec2(c.x - k, c.y + k), IM_COL32(255, 255, 255, 230), r * 0.18f);
}

}  // namespace

void DrawAds(ImDrawList& draw, glm::vec2 screen, ImFont* regular, ImFont* bold) {
  platform::Device& device = platform::Device::Current();
  const platform::AdScreen ad = device.adNetwork().screen();
  // A full-screen ad hides the banner, so at most one of the two is drawn.
  if (ad.bannerVisible && !ad.fullScreenOpen) DrawBanner(draw, screen, ad.bannerSize, regular, bold);
  // closesAt is on the device's clock, so the time left must be taken from device.now().
  if (ad.fullScreenOpen) DrawFullScreen(draw, screen, ad, ad.closesAt - device.now(), regular, bold);
}

// While a full-screen ad is open, every tap is taken, even one that misses the close button, so
// nothing underneath reacts. Banner taps are not taken.
bool AdPointerDown(glm::vec2 point, glm::vec2 screen) {
  platform::Device& device = platform::Device::Current();
  if (!device.adNetwork().screen().fullScreenOpen) return false;
  if (CloseButton(screen).Contains(point)) device.adNetwork().CloseShownAd();
  return true;
}

bool FullScreenAdOpen() { return platform::Device::Current().adNetwork().screen().fullScreenOpen; }

// Back closes the ad just as its close button does; false means no full-screen ad was open and the
// caller may act on it.
bool AdBack() {
  platform::Device& device = platform::Device::Current();
  if (!device.adNetwork().screen().fullScreenOpen) return false;
  device.adNetwork().CloseShownAd();
  return true;
}

}  // namespace hushwing::renderer
