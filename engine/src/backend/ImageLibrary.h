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

// The picture of the file read through SDL_image; null when it can't be read or there is no
// library (imageLibraryError tells which).
SDL_Surface* loadImageFile(const char* path);
// Writes the surface as a PNG file through SDL_image; false when it can't (see imageLibraryError).
bool saveImageAsPng(SDL_Surface* surface, const char* path);
// Why the last of those calls on this thread failed.
const char* imageLibraryError();

}  // namespace backend
NS_CC_END
