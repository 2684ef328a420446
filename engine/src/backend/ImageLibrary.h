// SDL_image, loaded when a picture first needs it instead of with the program: PNG and JPEG files
// are decoded by our own code (ImageDecode), so SDL_image only reads the other kinds (and CMYK
// JPEGs, grey PNGs with a transparent grey) and writes screenshots. Linked in, it and the
// libraries it pulls in (TIFF, WebP and theirs) cost the dynamic loader a few milliseconds at
// every start, before anything is shown.
#pragma once

#include <SDL.h>

#include "CCPlatformMacros.h"

NS_CC_BEGIN
namespace backend {

// The entry points this program uses, named after SDL_image's own functions (IMG_Load and
// IMG_SavePNG).
struct ImageLibrary {
    SDL_Surface* (*Load)(const char* file);
    int (*SavePNG)(SDL_Surface* surface, const char* file);
};

// Loads SDL_image on the first call; later calls, from any thread, give the same answer. Null,
// with the reason logged once, when the library or one of its entry points is missing: only PNG
// and JPEG files are then read, and no screenshot is written.
const ImageLibrary* loadImageLibrary();

}  // namespace backend
NS_CC_END
