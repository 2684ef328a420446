// The turned-quad blitter: fills textured, coloured triangles straight into 32-bit pixels, each
// pixel from the texel under its centre (nearest), blended like SDL's software renderer blends.
// The software renderer's own filling of turned triangles is far slower.
#pragma once
#include <SDL_pixels.h>
#include <SDL_stdinc.h>
#include <vector>
#include "EngineBackend.h"
#include "OpaqueCore.h"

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

// What jobs of one draw hide in some rows of the frame (see coverTriangle), by groups of eight
// pixels (x >> 3): for each group the number of the last job that hides all eight, and for each
// row the highest number in it; 0 for none.
struct BlitCover {
    Uint16* ids;      // with room for eight more past the last row's end
    Uint16* rowLast;
    int pitch;  // groups a row
    int top;    // the frame's row of the first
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
    // Optional: groups of pixels that a job numbered above coverId hides are left out (that job
    // draws over them whatever lies there). It holds the rows of the clip box.
    const BlitCover* cover = nullptr;
    int coverId = 0;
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
// Hull: optional, a hull of the texels that aren't clear among those the triangle shows (see
// texelHull): pixels whose texels lie outside it are left out unread. Only for a triangle whose
// corners' texel coordinates lie on the texture (none held at its edges).
void blitTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2, const Uint8 rgba[4],
                  const TexelOctagon* hull = nullptr);
// Writes into the frame, for each pixel of the triangle that blitTriangle fills within the clip box,
// the texel it would read, as the texture has it, unblended and uncoloured: blitRect from these
// pixels then draws what blitTriangle draws, in any colour. The same holds with the triangle and
// the copy moved by whole pixels, so long as the clip box cuts neither's left side: a row's
// texels are stepped from its first pixel within the box. Only for corners on whole pixels:
// false for others, nothing written.
bool storeTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2);
// Copies texels a texel a pixel, coloured and blended as blitTriangle does, into the pixels x0 to
// x1 and y0 to y1 (half-open) within the clip box: the pixel (x0, y0) from the texel under
// (u0 + 0.5, v0 + 0.5), and so on along both. Texels past the texture's edges are held at the
// edge. The same pixels as the two triangles of the rectangle with the same corners. Hull: as
// blitTriangle's. Rows: optional, the rows of the texels the copy shows (see texelRows), and of
// those around them that rounding may take in: pixels whose texels are clear by them are left
// out unread, exactly, in the rows they hold (the hull trims the others).
void blitRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const Uint8 rgba[4],
              const TexelOctagon* hull = nullptr, const TexelRows* rows = nullptr);

// The highest job number a cover can hold.
const int kMostCoverIds = 32767;

// Marks with id, in rows of the clip box, the groups of pixels that the triangle (or the copy)
// drawn at full opacity surely covers with texels of the core: pixels it draws whose texels lie
// in the core whatever the rounding of the steps from texel to texel. Those come out opaque
// whatever lies under them. Only triangles with corners on whole pixels are marked. The cover
// must hold every row of the clip box and every group up to its right edge, and id be at most
// kMostCoverIds and above any marked before.
void coverTriangle(const BlitPixels& bp, BlitCorner c0, BlitCorner c1, BlitCorner c2, const TexelOctagon& core,
                   const BlitCover& cover, int id);
// The same for a copy (see blitRect), whose pixels' texels are known exactly: the groups it draws
// from the opaque runs of rows (see texelRows).
void coverRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const TexelRows& rows,
               const BlitCover& cover, int id);

}  // namespace backend
NS_CC_END
