// Compares a screenshot with its stored golden picture the way a person would: both are blurred
// into small cells, colours are compared in a perceptual space (CIE L*a*b*), and the pictures
// match when few cells differ by more than a glance would notice. Anti-aliasing, a flicker of a
// pixel or a one-pixel shift pass; a missing model, a wrong colour or a moved panel does not.
//
// usage: golden_compare ACTUAL.png GOLDEN.png [DIFF.png]
// exit 0 when they match, 1 when they differ (DIFF.png then marks the cells), 2 on bad input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

namespace {

constexpr int kCell = 4;                 // pixels per cell side
constexpr double kNoticeable = 12.0;     // delta E (CIE76) a glance notices
constexpr double kMostCellsOff = 0.002;  // share of cells allowed past that (16 cells at 270x480)
constexpr double kMeanLimit = 1.0;       // mean delta E over the picture

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

bool Load(const char* path, Image& image) {
  int n = 0;
  unsigned char* data = stbi_load(path, &image.w, &image.h, &n, 3);
  if (!data) {
    std::fprintf(stderr, "golden_compare: cannot read '%s' (%s)\n", path, stbi_failure_reason());
    return false;
  }
  image.rgb.assign(data, data + size_t(image.w) * size_t(image.h) * 3);
  stbi_image_free(data);
  return true;
}

struct Lab {
  double l, a, b;
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double F(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; }

Lab ToLab(double r, double g, double b) {
  r = Linear(r / 255.0), g = Linear(g / 255.0), b = Linear(b / 255.0);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.089;
  return {116.0 * F(y) - 16.0, 500.0 * (F(x) - F(y)), 200.0 * (F(y) - F(z))};
}

// The mean colour of each cell, in L*a*b*.
std::vector<Lab> Cells(const Image& im, int cw, int ch) {
  std::vector<Lab> cells(size_t(cw) * size_t(ch));
  for (int cy = 0; cy < ch; ++cy)
    for (int cx = 0; cx < cw; ++cx) {
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (int y = cy * kCell; y < std::min(im.h, (cy + 1) * kCell); ++y)
        for (int x = cx * kCell; x < std::min(im.w, (cx + 1) * kCell); ++x, ++n)
          for (int k = 0; k < 3; ++k) sum[k] += im.rgb[(size_t(y) * size_t(im.w) + size_t(x)) * 3 + size_t(k)];
      cells[size_t(cy) * size_t(cw) + size_t(cx)] = ToLab(sum[0] / n, sum[1] / n, sum[2] / n);
    }
  return cells;
}

double Delta(const Lab& p, const Lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: golden_compare ACTUAL.png GOLDEN.png [DIFF.png]\n");
    return 2;
  }
  Image actual, golden;
  if (!Load(argv[1], actual) || !Load(argv[2], golden)) return 2;
  if (actual.w != golden.w || actual.h != golden.h) {
    std::fprintf(stderr, "golden_compare: '%s' is %dx%d but '%s' is %dx%d\n", argv[1], actual.w, actual.h, argv[2],
                 golden.w, golden.h);
    return 1;
  }
  const int cw = (actual.w + kCell - 1) / kCell, ch = (actual.h + kCell - 1) / kCell;
  const std::vector<Lab> a = Cells(actual, cw, ch), g = Cells(golden, cw, ch);
  size_t off = 0;
  double total = 0.0, worst = 0.0;
  std::vector<unsigned char> marks(size_t(cw) * size_t(ch) * 3, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = Delta(a[i], g[i]);
    total += d;
    worst = std::max(worst, d);
    if (d > kNoticeable) {
      ++off;
      marks[i * 3] = 255;
    } else {
      marks[i * 3 + 1] = (unsigned char)std::lround(std::clamp(a[i].l, 0.0, 100.0) * 0.8);
    }
  }
  const double share = double(off) / double(a.size()), mean = total / double(a.size());
  const bool match = share <= kMostCellsOff && mean <= kMeanLimit;
  std::printf("%s: %.2f%% of cells differ noticeably (limit %.2f%%), mean delta E %.2f (limit %.2f), worst %.1f\n",
              match ? "match" : "DIFFERENT", share * 100.0, kMostCellsOff * 100.0, mean, kMeanLimit, worst);
  if (!match && argc == 4) stbi_write_png(argv[3], cw, ch, 3, marks.data(), cw * 3);
  return match ? 0 : 1;
}
