/*
 * Resamples an RgbaImage to the 32 x 32 picture. ScaleToIconPicture averages areas when both sides
 * are at least 32 and otherwise interpolates bilinearly. Both paths feed weighted pixels into Acc,
 * which weighs colour by alpha.
 */
#include "icons/IconScaler.h"

#include <algorithm>
#include <cmath>

namespace zenolt {

namespace {

// Colour sums are weighted by weight times alpha and divided by the alpha sum, while alpha is
// divided by the total weight. Half an opaque red pixel and half a transparent one give red (255,
// 0, 0) at alpha 128, not a darkened red.
struct Acc {
    double r = 0, g = 0, b = 0, a = 0;
    void Add(const Rgba& p, double w) {
        const double wa = w * p.a;
        r += p.r * wa;
        g += p.g * wa;
        b += p.b * wa;
        a += wa;
    }
    Rgba Result(double total_weight) const {
        Rgba out;
        // With no alpha or no weight at all, the result is fully transparent black.
        if (a <= 0 || total_weight <= 0) return out;
        auto channel = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
        out.r = channel(r / a);
        out.g = channel(g / a);
        out.b = channel(b / a);
        out.a = channel(a / total_weight);
        return out;
    }
};

// The area of source pixels under target pixel d, along one axis.
void Shrink(int src, int d, int* first, int* last, double* start, double* end) {
    // For 48 source pixels, target d = 1 spans 1.5 to 3.0. So first is 1 and last is 2, weighted
    // 0.5 and 1 by their overlap in ShrinkPixel.
    const double scale = double(src) / kIconSide;
    *start = d * scale;
    *end = (d + 1) * scale;
    *first = int(std::floor(*start));
    *last = std::min(src - 1, int(std::ceil(*end)) - 1);
}

Rgba ShrinkPixel(const RgbaImage& image, int dx, int dy) {
    int x0, x1, y0, y1;
    double xs, xe, ys, ye;
    Shrink(image.width, dx, &x0, &x1, &xs, &xe);
    Shrink(image.height, dy, &y0, &y1, &ys, &ye);
    Acc acc;
    double total = 0;
    for (int y = y0; y <= y1; ++y) {
        const double wy = std::min<double>(y + 1, ye) - std::max<double>(y, ys);
        for (int x = x0; x <= x1; ++x) {
            const double wx = std::min<double>(x + 1, xe) - std::max<double>(x, xs);
            const double w = wx * wy;
            if (w <= 0) continue;
            acc.Add(image.at(x, y), w);
            total += w;
        }
    }
    return acc.Result(total);
}

// Source coordinate of a target pixel centre, along one axis.
void Sample(int src, int d, int* i0, int* i1, double* f) {
    // Target pixel centres are mapped to source centres and clamped at the edges. From 16 pixels,
    // d = 0 gives -0.25, clamped to 0. d = 1 gives 0.25, blending pixels 0 and 1 with f = 0.25.
    double s = (d + 0.5) * double(src) / kIconSide - 0.5;
    s = std::clamp(s, 0.0, double(src - 1));
    *i0 = int(std::floor(s));
    *i1 = std::min(src - 1, *i0 + 1);
    *f = s - *i0;
}

Rgba EnlargePixel(const RgbaImage& image, int dx, int dy) {
    int x0, x1, y0, y1;
    double fx, fy;
    Sample(image.width, dx, &x0, &x1, &fx);
    Sample(image.height, dy, &y0, &y1, &fy);
    Acc acc;
    acc.Add(image.at(x0, y0), (1 - fx) * (1 - fy));
    acc.Add(image.at(x1, y0), fx * (1 - fy));
    acc.Add(image.at(x0, y1), (1 - fx) * fy);
    acc.Add(image.at(x1, y1), fx * fy);
    return acc.Result(1.0);
}

}  // namespace

IconPicture ScaleToIconPicture(const RgbaImage& image) {
    IconPicture out;
    if (image.width <= 0 || image.height <= 0) return out;
    // A 48 x 16 image is enlarged on both axes, since only images at least 32 on both sides take
    // the area path. An empty image yields an all-transparent picture.
    const bool shrink = image.width >= kIconSide && image.height >= kIconSide;
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            out.at(x, y) = shrink ? ShrinkPixel(image, x, y) : EnlargePixel(image, x, y);
        }
    }
    return out;
}

}  // namespace zenolt
