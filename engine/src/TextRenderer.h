// Measures and rasterises label text with SDL2_ttf. Every font name maps to one CJK-capable
// font file, so measuring is the same on every backend and every run.
#pragma once
#include <string>
#include "EngineBackend.h"

NS_CC_BEGIN
namespace text {

// Lays out utf8 at fontSize and reports the content size in *size.
// dimensions 0,0: no wrapping, one line per '\n', the size is the text's extent. With a
// width, lines wrap within it (CJK between any two characters, other text at spaces, a word
// too long for a line is broken); with a height too, the size is the dimensions and lines
// below the height are cut off. A width with height 0 grows the height to fit.
// With wantPixels, *pixels receives white text on transparent (straight alpha, size rounded
// up to whole pixels) so a tint colours it.
// Returns false when the font can't be loaded; *size then holds an estimate so layout
// still works.
bool renderText(const std::string& utf8, const std::string& fontName, float fontSize,
                const CCSize& dimensions, CCTextAlignment h, CCVerticalTextAlignment v, bool wantPixels,
                backend::Image* pixels, CCSize* size);

// The font file in use: env HALL_FONT, else Debian's WenQuanYi Micro Hei. It is opened once,
// at the first text, and that one face serves every size and label after it.
std::string fontPath();

// How often the font file has been opened: 1 once any text was measured (0 before).
int fontOpenCount();

// Opens the font file now, unless it is open already, so that the first text measured doesn't
// wait for it (reading the tables of a CJK font takes a few milliseconds): the SDL backend has it
// done by another thread while a window's video comes up. Any thread; false when it can't be
// loaded.
bool openFont();

}  // namespace text
NS_CC_END
