/*
 * Paints small UI pictures into an ImGui draw list from filled polygons, circles and strokes,
 * sized mostly as fractions of the rectangle given. DrawSprite picks a branch by name and either
 * draws the shape on the spot or hands it to a helper. The helpers stack layers from back to
 * front, so the order of their calls decides what stays visible. Nothing is kept between calls.
 * The alpha of the colour passed in is carried into the fixed-colour details too, so a picture
 * fades as a whole. Screen y grows downward, so a negative y offset means up.
 */
#include "app/renderer/sprites.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace hushwing::renderer {

namespace {

constexpr float kPi = 3.14159265f;

ImVec2 V(glm::vec2 v) { return {v.x, v.y}; }

ImU32 Col(glm::vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)); }

// The colour made lighter (k > 0) or darker (k < 0), alpha kept.
glm::vec4 Shade(glm::vec4 c, float k) {
  // Lightening moves each channel that share of the way to white, darkening scales it down: 0.4
  // becomes 0.4 + 0.6 * 0.35 = 0.61 for k = 0.35 and 0.4 * 0.65 = 0.26 for k = -0.35.
  const glm::vec3 rgb = k >= 0.0f ? glm::mix(glm::vec3(c), glm::vec3(1.0f), k) : glm::vec3(c) * (1.0f + k);
  return {rgb, c.w};
}

// A raised rounded rectangle: a darker lip below, the face, a light band across the top.
void Raised(ImDrawList& d, glm::vec2 a, glm::vec2 b, glm::vec4 c, float round) {
  // For a box 100 pixels high the lip is 8: the dark rectangle fills all 100, then the face covers
  // the upper 92 and leaves the lip showing. The floor of 2 pixels keeps it visible on small
  // buttons.
  const float lip = std::max(2.0f, (b.y - a.y) * 0.08f);
  d.AddRectFilled(V(a), V(b), Col(Shade(c, -0.35f)), round);
  d.AddRectFilled(V(a), ImVec2(b.x, b.y - lip), Col(c), round);
  const float band = (b.y - a.y - lip) * 0.45f;
  d.AddRectFilled(ImVec2(a.x + round * 0.4f, a.y + lip * 0.6f), ImVec2(b.x - round * 0.4f, a.y + band),
                  Col(glm::vec4(1, 1, 1, 0.18f * c.w)), round * 0.8f);
}

// Ten points lie 36 degrees apart, even ones on the outer circle and odd ones at 0.45 of its
// radius; starting at -90 degrees puts the first tip straight up. The last triangle wraps from
// point 9 back to point 0.
void Star(ImDrawList& d, glm::vec2 centre, float outer, glm::vec4 c) {
  const float inner = outer * 0.45f;
  ImVec2 points[10];
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + float(i) * kPi / 5;
    const float r = i % 2 ? inner : outer;
    points[i] = ImVec2(centre.x + std::cos(a) * r, centre.y + std::sin(a) * r);
  }
  // Star-shaped about its centre: a fan of triangles fills it.
  for (int i = 0; i < 10; ++i) d.AddTriangleFilled(V(centre), points[i], points[(i + 1) % 10], Col(c));
}

void Coin(ImDrawList& d, glm::vec2 centre, float r, glm::vec4 c) {
  d.AddCircleFilled(V(centre + glm::vec2(0, r * 0.08f)), r, Col(Shade(c, -0.4f)), 32);
  d.AddCircleFilled(V(centre), r, Col(c), 32);
  d.AddCircle(V(centre), r * 0.72f, Col(Shade(c, -0.25f)), 32, std::max(1.5f, r * 0.1f));
  d.AddCircleFilled(V(centre + glm::vec2(-r * 0.3f, -r * 0.35f)), r * 0.16f, Col(glm::vec4(1, 1, 1, 0.7f * c.w)), 12);
}

void Key(ImDrawList& d, glm::vec2 a, glm::vec2 b, glm::vec4 c) {
  const glm::vec2 s = b - a;
  const float r = std::min(s.x * 0.3f, s.y * 0.3f);
  const glm::vec2 bow(a.x + r * 1.1f, a.y + s.y * 0.5f);
  const float t = std::max(1.5f, r * 0.45f);
  d.AddCircle(V(bow), r * 0.8f, Col(c), 24, t);
  const float y = bow.y;
  d.AddLine(ImVec2(bow.x + r * 0.8f, y), ImVec2(b.x - r * 0.1f, y), Col(c), t);
  for (float k : {0.72f, 0.9f}) d.AddLine(ImVec2(a.x + s.x * k, y), ImVec2(a.x + s.x * k, y + r * 0.8f), Col(c), t);
}

// The lid takes the top 40% and the body the rest, each rounded at its outer corners only, so they
// meet in a straight seam that the metal band then covers. `scale` sets only the band and outline
// widths.
void Chest(ImDrawList& d, glm::vec2 a, glm::vec2 b, glm::vec4 c, float scale) {
  const glm::vec2 s = b - a;
  const float lidY = a.y + s.y * 0.4f, round = s.y * 0.12f;
  d.AddRectFilled(V(a), ImVec2(b.x, lidY), Col(Shade(c, 0.12f)), round, ImDrawFlags_RoundCornersTop);
  d.AddRectFilled(ImVec2(a.x, lidY), V(b), Col(c), round, ImDrawFlags_RoundCornersBottom);
  const ImU32 band = Col(glm::vec4(0.98f, 0.78f, 0.22f, c.w));
  const float w = std::max(2.0f, 6.0f * scale);
  d.AddRectFilled(ImVec2(a.x, lidY - w * 0.5f), ImVec2(b.x, lidY + w * 0.5f), band);
  for (float k : {0.18f, 0.82f})
    d.AddRectFilled(ImVec2(a.x + s.x * k - w * 0.5f, a.y), ImVec2(a.x + s.x * k + w * 0.5f, b.y), band);
  const glm::vec2 lock(a.x + s.x * 0.5f, lidY);
  d.AddRectFilled(V(lock - glm::vec2(s.x * 0.07f, s.y * 0.1f)), V(lock + glm::vec2(s.x * 0.07f, s.y * 0.12f)), band, 3);
  // Drawn last, to cover the ends of the bands, which run right up to the rectangle's edge.
  d.AddRect(V(a), V(b), Col(Shade(c, -0.45f)), round, 0, std::max(1.5f, 4.0f * scale));
}

void Lock(ImDrawList& d, glm::vec2 a, glm::vec2 b, glm::vec4 c) {
  const glm::vec2 s = b - a;
  const float t = std::max(2.0f, s.x * 0.12f);
  // Angles from pi to 2 pi give the upper half of the circle, as y points down. Its centre is on
  // the body's top edge, so both ends meet the body: in a 100 by 100 rectangle the body starts at
  // y = 42 and the stroke peaks at 42 - 26 - 6 = 10.
  d.PathArcTo(ImVec2(a.x + s.x * 0.5f, a.y + s.y * 0.42f), s.x * 0.26f, kPi, 2 * kPi, 16);
  d.PathStroke(Col(c), 0, t);
  d.AddRectFilled(ImVec2(a.x + s.x * 0.12f, a.y + s.y * 0.42f), ImVec2(b.x - s.x * 0.12f, b.y), Col(c), s.x * 0.1f);
  d.AddCircleFilled(ImVec2(a.x + s.x * 0.5f, a.y + s.y * 0.68f), s.x * 0.08f, Col(Shade(c, -0.6f)), 12);
}

void Bird(ImDrawList& d, glm::vec2 a, glm::vec2 b, glm::vec4 c) {
  const glm::vec2 s = b - a;
  const float r = std::min(s.x, s.y) * 0.36f;
  const glm::vec2 body(a.x + s.x * 0.46f, a.y + s.y * 0.56f);
  d.AddCircleFilled(V(body), r, Col(c), 32);
  d.AddCircleFilled(V(body + glm::vec2(-r * 0.25f, r * 0.2f)), r * 0.55f, Col(Shade(c, 0.35f)), 24);  // belly
  d.AddTriangleFilled(V(body + glm::vec2(r * 0.9f, -r * 0.25f)), V(body + glm::vec2(r * 1.45f, -r * 0.05f)),
                      V(body + glm::vec2(r * 0.9f, r * 0.15f)), Col(glm::vec4(1.0f, 0.55f, 0.1f, c.w)));  // beak
  d.AddCircleFilled(V(body + glm::vec2(r * 0.45f, -r * 0.35f)), r * 0.16f, Col(glm::vec4(1, 1, 1, c.w)), 12);
  d.AddCircleFilled(V(body + glm::vec2(r * 0.5f, -r * 0.33f)), r * 0.08f, Col(glm::vec4(0.05f, 0.05f, 0.1f, c.w)), 8);
  // A folded wing over the back: a teardrop leaning towards the tail.
  ImVec2 wing[16];
  // The factor with cos(t) makes the ellipse lopsided: it reaches 0.675 r where t is 0 and only
  // 0.325 r on the other side. The points are then turned by the lean and mirrored in x, which
  // carries the long end left and down, towards the tail.
  for (int i = 0; i < 16; ++i) {
    const float t = 2 * kPi * float(i) / 16.0f;
    const glm::vec2 p(std::cos(t) * r * 0.5f * (1.0f + 0.35f * std::cos(t)), std::sin(t) * r * 0.26f);
    const float lean = 0.35f;  // radians: the tip points back and down
    wing[i] = V(body + glm::vec2(-r * 0.2f, r * 0.1f) +
                glm::vec2(p.x * std::cos(lean) - p.y * std::sin(lean), p.x * std::sin(lean) + p.y * std::cos(lean)) *
                    glm::vec2(-1.0f, 1.0f));
  }
  d.AddConvexPolyFilled(wing, 16, Col(Shade(c, -0.22f)));
  d.AddTriangleFilled(V(body + glm::vec2(-r * 0.85f, r * 0.1f)), V(body + glm::vec2(-r * 1.35f, -r * 0.15f)),
                      V(body + glm::vec2(-r * 1.25f, r * 0.35f)), Col(Shade(c, -0.3f)));  // tail
}

// An eye seen from the front: the look of a guard that spotted the hero.
void Eye(ImDrawList& d, glm::vec2 centre, glm::vec2 s, glm::vec4 c) {
  const float w = s.x * 0.5f, h = s.y * 0.42f;
  ImVec2 outline[24];
  for (int i = 0; i < 24; ++i) {
    // At the top cos is 0 and the height is the full h; at 45 degrees it is h * 0.707 * 0.825,
    // about 0.58 h against 0.71 h for a plain ellipse.
    const float a = 2 * kPi * float(i) / 24.0f, y = std::sin(a);
    // Pointed at the corners: the height falls off faster than a circle's.
    outline[i] = ImVec2(centre.x + std::cos(a) * w, centre.y + y * h * (1.0f - 0.35f * std::cos(a) * std::cos(a)));
  }
  d.AddConvexPolyFilled(outline, 24, Col(glm::vec4(1, 1, 1, c.w)));
  d.AddPolyline(outline, 24, Col(c), ImDrawFlags_Closed, std::max(2.0f, s.y * 0.06f));
  d.AddCircleFilled(V(centre), h * 0.75f, Col(c), 24);
  d.AddCircleFilled(V(centre), h * 0.35f, Col(glm::vec4(0.05f, 0.05f, 0.1f, c.w)), 16);
  d.AddCircleFilled(V(centre + glm::vec2(-h * 0.25f, -h * 0.25f)), h * 0.14f, Col(glm::vec4(1, 1, 1, c.w)), 10);
}

// A gift box with a ribbon; the colour comes from the sprite's name ("red_box", "gold_box"...).
void Box(ImDrawList& d, glm::vec2 a, glm::vec2 b, glm::vec4 c, float scale) {
  const glm::vec2 s = b - a;
  // The body starts at 38% of the height and the lid runs from 22% to 42%, overlapping it so that
  // no gap opens between them. The bow has the space above the lid.
  const float lidY = a.y + s.y * 0.38f, round = s.y * 0.06f;
  d.AddRectFilled(ImVec2(a.x + s.x * 0.08f, lidY), ImVec2(b.x - s.x * 0.08f, b.y), Col(c), round);
  d.AddRectFilled(ImVec2(a.x, a.y + s.y * 0.22f), ImVec2(b.x, lidY + s.y * 0.04f), Col(Shade(c, 0.15f)), round);
  const ImU32 ribbon = Col(glm::vec4(1.0f, 0.95f, 0.85f, c.w));
  const float w = s.x * 0.09f;
  d.AddRectFilled(ImVec2(a.x + s.x * 0.5f - w, a.y + s.y * 0.22f), ImVec2(a.x + s.x * 0.5f + w, b.y), ribbon);
  const glm::vec2 knot(a.x + s.x * 0.5f, a.y + s.y * 0.22f);
  for (float dir : {-1.0f, 1.0f})
    d.AddTriangleFilled(V(knot), V(knot + glm::vec2(dir * s.x * 0.3f, -s.y * 0.2f)),
                        V(knot + glm::vec2(dir * s.x * 0.26f, s.y * 0.02f)), ribbon);
  d.AddRect(ImVec2(a.x + s.x * 0.08f, lidY), ImVec2(b.x - s.x * 0.08f, b.y), Col(Shade(c, -0.4f)), round, 0,
            std::max(1.5f, 3.0f * scale));
}

// A cog: a wheel with square teeth and a hole, the mark of a settings button.
void Gear(ImDrawList& d, glm::vec2 centre, float radius, glm::vec4 c) {
  constexpr int kTeeth = 8;
  // With 8 teeth `half` is 11.25 degrees: a tooth is 22.5 degrees wide at its root, as wide as the
  // gap beside it, and 18 at the tip. Its straight base lies just inside the wheel's circle, so
  // the wheel drawn afterwards joins it without a gap.
  const float inner = radius * 0.74f, half = kPi / kTeeth * 0.5f;
  for (int i = 0; i < kTeeth; ++i) {
    const float at = 2 * kPi * float(i) / kTeeth;
    auto rim = [&](float r, float angle) { return V(centre + r * glm::vec2(std::cos(angle), std::sin(angle))); };
    d.AddQuadFilled(rim(inner, at - half), rim(radius, at - half * 0.8f), rim(radius, at + half * 0.8f),
                    rim(inner, at + half), Col(c));
  }
  d.AddCircleFilled(V(centre), inner, Col(c), 32);
  d.AddCircleFilled(V(centre), radius * 0.3f, Col(Shade(c, -0.55f)), 24);
}

// Matches by prefix, so "red_box" gives red; a name with no colour listed here gets the last one,
// a purple. Alpha is 1 in each, so multiplying by the image's colour keeps the image's own
// transparency.
glm::vec4 BoxColour(std::string_view name) {
  if (name.starts_with("red")) return {0.9f, 0.3f, 0.3f, 1.0f};
  if (name.starts_with("blue")) return {0.3f, 0.55f, 0.95f, 1.0f};
  if (name.starts_with("gold")) return {1.0f, 0.78f, 0.2f, 1.0f};
  if (name.starts_with("green")) return {0.3f, 0.78f, 0.36f, 1.0f};
  return {0.62f, 0.38f, 0.92f, 1.0f};
}

}  // namespace

void DrawSprite(ImDrawList& d, std::string_view name, const engine::UiRect& rect, glm::vec4 c, float scale,
                float radial) {
  const glm::vec2 a = rect.min, b = rect.max, s = rect.size(), centre = rect.centre();
  // Many shapes are sized by the shorter side, so a stretched rectangle does not distort them. An
  // empty or inverted rectangle draws nothing.
  const float small = std::min(s.x, s.y);
  if (small <= 0.0f) return;
  if (name.empty()) {
    d.AddRectFilled(V(a), V(b), Col(c));
  } else if (name == "rounded") {
    Raised(d, a, b, c, small * 0.28f);
  } else if (name == "pill") {
    Raised(d, a, b, c, small * 0.5f);
  } else if (name == "panel") {
    // The corner radius is capped at 48 reference pixels: at scale 0.5 a panel 600 pixels on its
    // short side gets min(48, 24) = 24.
    const float round = std::min(small * 0.08f, 48.0f * scale);
    d.AddRectFilled(V(a + glm::vec2(0, 10 * scale)), V(b + glm::vec2(0, 10 * scale)),
                    Col(glm::vec4(0, 0, 0, 0.25f * c.w)), round);
    d.AddRectFilled(V(a), V(b), Col(c), round);
    d.AddRect(V(a), V(b), Col(Shade(c, -0.3f)), round, 0, std::max(2.0f, 6.0f * scale));
  } else if (name == "circle") {
    if (radial < 1.0f) {
      // The slice starts at the top and grows clockwise: a share of 0.25 spans -90 to 0 degrees,
      // from the top to the right. The centre goes in first so that the path closes into a wedge.
      // This is the only shape that reads `radial`.
      d.PathLineTo(V(centre));
      d.PathArcTo(V(centre), small * 0.5f, -kPi / 2, -kPi / 2 + 2 * kPi * radial, 40);
      d.PathFillConvex(Col(c));
    } else {
      d.AddCircleFilled(V(centre), small * 0.5f, Col(c), 40);
    }
  } else if (name == "ring") {
    // The stroke is centred on its radius, so the outer edge falls at 0.45 + 0.05, exactly half
    // the shorter side.
    d.AddCircle(V(centre), small * 0.45f, Col(c), 40, small * 0.1f);
  } else if (name == "star") {
    Star(d, centre + glm::vec2(0, small * 0.04f), small * 0.5f, Shade(c, -0.35f));
    Star(d, centre, small * 0.48f, c);
  } else if (name == "coin") {
    // 0.46 leaves room for the coin's lowered dark edge: 0.46 * 1.08 is just under half the
    // shorter side.
    Coin(d, centre, small * 0.46f, c);
  } else if (name == "key") {
    Key(d, a, b, c);
  } else if (name == "chest") {
    Chest(d, a, b, c, scale);
  } else if (name == "lock") {
    Lock(d, a, b, c);
  } else if (name == "play") {
    d.AddTriangleFilled(ImVec2(a.x + s.x * 0.25f, a.y + s.y * 0.15f), ImVec2(a.x + s.x * 0.25f, b.y - s.y * 0.15f),
                        ImVec2(b.x - s.x * 0.15f, centre.y), Col(c));
  } else if (name == "video") {
    // A camera: body and lens, the mark of an offer paid for by watching a video.
    d.AddRectFilled(ImVec2(a.x, a.y + s.y * 0.2f), ImVec2(a.x + s.x * 0.68f, b.y - s.y * 0.2f), Col(c), s.y * 0.12f);
    d.AddTriangleFilled(ImVec2(a.x + s.x * 0.7f, centre.y), ImVec2(b.x, a.y + s.y * 0.22f),
                        ImVec2(b.x, b.y - s.y * 0.22f), Col(c));
  } else if (name == "gear") {
    Gear(d, centre, small * 0.46f, c);
  } else if (name == "eye") {
    Eye(d, centre, s, c);
  } else if (name == "box" || name.ends_with("_box")) {
    // A named box keeps its own colour, tinted by the image's.
    Box(d, a, b, name == "box" ? c : BoxColour(name) * c, scale);
  } else if (name == "bird") {
    Bird(d, a, b, c);
  } else if (name == "shade-top" || name == "shade-bottom") {
    // The clear end keeps the colour's own red, green and blue with alpha 0, so the gradient fades
    // out without passing through black.
    const ImU32 solid = Col(c), none = Col(glm::vec4(glm::vec3(c), 0.0f));
    const bool top = name == "shade-top";
    d.AddRectFilledMultiColor(V(a), V(b), top ? solid : none, top ? solid : none, top ? none : solid,
                              top ? none : solid);
  } else if (name == "arrow-left" || name == "arrow-right") {
    const float dir = name == "arrow-left" ? -1.0f : 1.0f;
    const float t = std::max(3.0f, small * 0.16f);
    const glm::vec2 tip = centre + glm::vec2(dir * s.x * 0.2f, 0), back = centre - glm::vec2(dir * s.x * 0.14f, 0);
    d.AddLine(V(back + glm::vec2(0, -s.y * 0.3f)), V(tip), Col(c), t);
    d.AddLine(V(tip), V(back + glm::vec2(0, s.y * 0.3f)), Col(c), t);
  } else if (name == "cross") {
    const float t = std::max(2.0f, small * 0.14f), k = small * 0.28f;
    // Adding the plain number k shifts x and y alike, which gives one diagonal; the other needs
    // its signs written out.
    d.AddLine(V(centre - k), V(centre + k), Col(c), t);
    d.AddLine(V(centre + glm::vec2(k, -k)), V(centre + glm::vec2(-k, k)), Col(c), t);
  } else if (name == "check") {
    const float t = std::max(2.0f, small * 0.14f);
    d.AddLine(V(centre + glm::vec2(-small * 0.3f, 0)), V(centre + glm::vec2(-small * 0.08f, small * 0.24f)), Col(c), t);
    d.AddLine(V(centre + glm::vec2(-small * 0.08f, small * 0.24f)),
              V(centre + glm::vec2(small * 0.32f, -small * 0.26f)), Col(c), t);
  } else {
    d.AddRectFilled(V(a), V(b), Col(c));
  }
}

}  // namespace hushwing::renderer
