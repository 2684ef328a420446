// Texels shaped as the game's sprites are, for the blitter's tests.
#pragma once
#include <SDL_stdinc.h>
#include <cmath>
#include <cstdlib>
#include <vector>

// w x h texels; each texel's alpha from shape(x, y), its colour from its place.
template <class Shape>
std::vector<Uint32> shapedTexels(int w, int h, Shape shape) {
    std::vector<Uint32> texels((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texels[(size_t)y * w + x] = (Uint32)shape(x, y) << 24 | (Uint32)(x * 37 % 256) << 16 |
                                        (Uint32)(y * 53 % 256) << 8 | (Uint32)((x + y) * 11 % 256);
    return texels;
}

// Alpha of a fish-like sprite w x h: an opaque ellipse with a translucent rim, a tail, a hole for
// the eye and clear around, as the game's sheets have them.
inline int fishAlpha(int x, int y, int w, int h) {
    const double dx = (x + 0.5 - w * 0.45) / (w * 0.38), dy = (y + 0.5 - h / 2.0) / (h * 0.42);
    const double r = dx * dx + dy * dy;
    if (std::abs(x - (int)(w * 0.7)) <= 1 && std::abs(y - h / 3) <= 1) return 0;  // the eye
    if (r < 0.85) return 255;
    if (r < 1) return 140;
    const double tx = x + 0.5 - w * 0.85, ty = std::fabs(y + 0.5 - h / 2.0);
    if (tx > 0 && tx < w * 0.14 && ty < tx * 1.2) return 255;  // the tail
    return 0;
}
