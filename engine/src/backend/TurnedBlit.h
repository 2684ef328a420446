// The turned-quad blitter: fills textured, coloured triangles straight into 32-bit pixels, each
// pixel from the texel under its centre (nearest), blended like SDL's software renderer blends.
// The software renderer's own filling of turned triangles is far slower.
#pragma once
#include <SDL_pixels.h>
#include <SDL_stdinc.h>
#include <vector>
#include "EngineBackend.h"

NS_CC_BEGIN
namespace backend {

// Which way round red and blue lie in the frame and in the texels.
struct BlitOrder {
    bool frameBgr = false;  // the frame's top byte after alpha is blue
    bool swapped = false;   // the texels have red and blue the other way round from the frame
};

// Can the turned-quad blitter read texels of this format and write frame pixels of that one:
// both 32 bits a pixel with red and blue in the middle bytes, either way round, the texels' top
// byte their alpha (the frame's may be unused)? If so, *order tells which way round.
bool blitOrder(Uint32 frameFormat, Uint32 texelFormat, BlitOrder* order);

// A triangle's corner in the frame's pixels (x, y) and in texels (u, v).
struct BlitCorner {
    double x, y, u, v;
};

// Where blitTriangle draws from and to: 32-bit pixels with alpha (or nothing) in the top byte,
// red and blue in the middle either way round (see blitOrder).
struct BlitPixels {
    Uint8* frame;
    int framePitch;
    const Uint8* texels;
    int texelPitch, width, height;  // of the texture
    int x0, y0, x1, y1;             // the clip box in the frame, half-open, inside it
    BlitOrder order;
    // Optional: the texture's clear cells (see clearCells), one byte each, clearPitch a row.
    // Pixels at either end of a row whose texels lie in clear cells are left out unread.
    const Uint8* clear = nullptr;
    int clearPitch = 0;
};

// The side of the square cells of texels clearCells marks, as a shift.
const int kClearCellShift = 3;

// One byte for each cell of texels (kClearCellShift), row after row, (width + cell - 1) / cell of
// them a row: 1 where every texel of the cell has alpha 0 (the top byte), else 0.
std::vector<Uint8> clearCells(const Uint8* texels, int pitch, int width, int height);

// Whether blitTriangle may draw eight pixels at a time where the processor can (AVX2; the same
// pixels either way). On unless turned off; returns what it was. For tests, before any drawing.
bool useWideRows(bool use);

// Fills the pixels of the triangle whose centres lie inside it, each from the texel under its
// centre, coloured (rgba, straight) and blended over the frame like the renderer's own blending.
// A centre on an edge belongs to one side of that edge only, so a quad's two triangles never
// draw a pixel twice or leave a gap.
void blitTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2, const Uint8 rgba[4]);
// Copies texels a texel a pixel, coloured and blended as blitTriangle does, into the pixels x0 to
// x1 and y0 to y1 (half-open) within the clip box: the pixel (x0, y0) from the texel under
// (u0 + 0.5, v0 + 0.5), and so on along both. Texels past the texture's edges are held at the
// edge. The same pixels as the two triangles of the rectangle with the same corners.
void blitRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const Uint8 rgba[4]);

}  // namespace backend
NS_CC_END
