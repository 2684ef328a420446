/*
 * Opens the image library with dlopen, looks up two of its functions by name and sends reads and
 * writes through that table, a missing table giving a null surface or false.
 */
#include "ImageLibrary.h"

#include <dlfcn.h>

NS_CC_BEGIN
namespace backend {

namespace {

const char* const kImageSoname = "libSDL2_image-2.0.so.0";

template <typename F>
bool Resolve(void* pLibrary, const char* pszName, F& out) {
    // The cast takes its type from the field passed in, so the compiler can't check that the
    // field's signature matches the named function.
    out = reinterpret_cast<F>(dlsym(pLibrary, pszName));
    if (out == nullptr) CCLog("sdl: the image library has no %s", pszName);
    return out != nullptr;
}

// Null when it can't be had. Kept for the life of the process once loaded.
const ImageLibrary* Load() {
    static ImageLibrary s_library;
    void* pLibrary = dlopen(kImageSoname, RTLD_NOW | RTLD_LOCAL);
    if (pLibrary == nullptr) {
        CCLog("sdl: can't load %s, only PNG and JPEG pictures are read: %s", kImageSoname, dlerror());
        return nullptr;
    }
    // Filled apart from s_library, which is set only once both names are found.
    ImageLibrary library;
    if (!Resolve(pLibrary, "IMG_Load", library.Load) || !Resolve(pLibrary, "IMG_SavePNG", library.SavePNG))
        return nullptr;
    s_library = library;
    return &s_library;
}

}  // namespace

const ImageLibrary* loadImageLibrary() {
    static const ImageLibrary* s_pLibrary = Load();  // once, whichever thread comes first
    return s_pLibrary;
}

SDL_Surface* loadImageFile(const char* path) {
    const ImageLibrary* pImages = loadImageLibrary();
    return pImages != nullptr ? pImages->Load(path) : nullptr;
}

bool saveImageAsPng(SDL_Surface* surface, const char* path) {
    const ImageLibrary* pImages = loadImageLibrary();
    // IMG_SavePNG returns 0 on success.
    return pImages != nullptr && pImages->SavePNG(surface, path) == 0;
}

// SDL_image leaves its errors in SDL's own per-thread message, so read it before another SDL call
// on this thread replaces it.
const char* imageLibraryError() { return loadImageLibrary() != nullptr ? SDL_GetError() : "no image library"; }

}  // namespace backend
NS_CC_END
