// The opaque core of a sprite's texels: a convex region, bounded in eight directions, inside which
// every texel is fully opaque. Where a quad drawn at full opacity puts such texels, nothing queued
// before it can show, so the blitter need not draw that there.
#pragma once
#include <SDL_stdinc.h>
#include <vector>
#include "CCPlatformMacros.h"

NS_CC_BEGIN
namespace backend {

// A region of texel space (texel (x, y) covers [x, x + 1] x [y, y + 1]): the points whose u, v,
// u + v and u - v lie strictly between lo and hi, in that order.
struct TexelOctagon {
    int lo[4] = {0, 0, 0, 0};
    int hi[4] = {0, 0, 0, 0};
    bool empty() const { return hi[0] <= lo[0] || hi[1] <= lo[1] || hi[2] <= lo[2] || hi[3] <= lo[3]; }
};

// A large octagon within the texels x0 to x1 and y0 to y1 (half-open, inside the texture) every
// point of which lies in a texel whose top byte (its alpha) is 255: grown from the middle of the
// widest opaque square until no side can move out without taking in another texel. Empty where
// no opaque square of five texels a side fits.
TexelOctagon opaqueCore(const Uint8* texels, int pitch, int x0, int y0, int x1, int y1);

// The smallest octagon holding the whole square of every texel of x0 to x1 and y0 to y1 whose top
// byte is above 0: points outside it lie in clear texels only (or outside the rectangle). Empty
// when every texel is clear.
TexelOctagon texelHull(const Uint8* texels, int pitch, int x0, int y0, int x1, int y1);

// Where the texels of a row lie: those that aren't clear from first to end (half-open; the same
// where all are clear), and the longest run of opaque ones (top byte 255), from opaqueFirst to
// opaqueEnd.
struct TexelRow {
    Uint16 first, end, opaqueFirst, opaqueEnd;
};

// The rows of a rectangle of texels, from the texture's row top on.
struct TexelRows {
    int top = 0;
    std::vector<TexelRow> rows;
    bool opaque = false;  // some row has an opaque run of eight texels or more
};

// The rows of the texels x0 to x1 and y0 to y1 (half-open, inside a texture of sides below 65536).
TexelRows texelRows(const Uint8* texels, int pitch, int x0, int y0, int x1, int y1);

// What the blitter knows of a rectangle of a sprite's texels.
struct TexelShape {
    TexelOctagon core;  // see opaqueCore; may be empty
    TexelOctagon hull;  // see texelHull
    bool trims = false; // the hull leaves out some of the rectangle
    TexelRows rows;     // of the texels the hull is of; their opaque runs only with a core
};

// Rectangles of fewer texels than this are too small to trim much: not worth a shape.
const int kLeastShapedTexels = 64;
// Cores of rectangles thinner than this hide too little to be worth covering with.
const int kLeastCoreSide = 32;

// The shape of the texels x0 to x1 and y0 to y1 of a texture width x height: the hull and the rows
// of those and of the texels around them (which a quad showing them may touch by rounding), and,
// if core, their opaque core and the rows' opaque runs.
TexelShape texelShape(const Uint8* texels, int pitch, int width, int height, int x0, int y0, int x1, int y1,
                      bool core);

}  // namespace backend
NS_CC_END
