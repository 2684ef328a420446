#include "PixelMemory.h"

#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALL_SANITIZED 1
#endif
#endif

NS_CC_BEGIN
namespace backend {

namespace {

const size_t kOwnPagesFrom = 1u << 20;
const size_t kHugePage = 2u << 20;

// In front of every block; its size keeps the block aligned as the C library's are.
struct alignas(16) Header {
    size_t size;  // what was asked for
    char* map;    // the mapping of a block of its own; null for one of the C library's
    size_t mapSize;
    size_t unused;
};

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

// Mappings freed lately, kept for the next block of the same mapped size: a screen whose drawing
// makes and frees a big buffer every frame would otherwise map, fault in and zero fresh pages
// every frame. Only a few, and none too big, so that little memory is held unused.
const int kKeptMappings = 2;
const size_t kMostKeptSize = 8u << 20;
struct Kept {
    char* map;
    size_t mapSize;
};
std::mutex g_keptMutex;
Kept g_kept[kKeptMappings] = {};  // under g_keptMutex
int g_nextKept = 0;               // the slot to fill next, under g_keptMutex

// A kept mapping of exactly mapSize, taken out of the keeping; null when none.
char* TakeKept(size_t mapSize) {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    for (Kept& k : g_kept)
        if (k.map != nullptr && k.mapSize == mapSize) {
            char* map = k.map;
            k.map = nullptr;
            return map;
        }
    return nullptr;
}

// Keeps the mapping, or unmaps it when it is too big; a full keeping lets go of its oldest.
void Keep(char* map, size_t mapSize) {
    if (mapSize > kMostKeptSize) {
        munmap(map, mapSize);
        return;
    }
    Kept old{nullptr, 0};
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        Kept* slot = &g_kept[g_nextKept];
        for (Kept& k : g_kept)
            if (k.map == nullptr) slot = &k;
        if (slot == &g_kept[g_nextKept]) g_nextKept = (g_nextKept + 1) % kKeptMappings;
        old = *slot;
        *slot = Kept{map, mapSize};
    }
    if (old.map != nullptr) munmap(old.map, old.mapSize);
}

// A block of size (at least kOwnPagesFrom) on pages of its own; fresh: its pages are newly mapped
// (and so zero).
void* AllocateOwn(size_t size, bool* fresh) {
    // A huge page more than needed, so that the block can start on a huge-page boundary.
    const size_t mapSize = (sizeof(Header) + size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    char* map = TakeKept(mapSize);
    *fresh = map == nullptr;
    if (map == nullptr) {
        void* m = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        map = static_cast<char*>(m);
    }
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1));
    if (*fresh) madvise(start, mapSize - static_cast<size_t>(start - map), MADV_HUGEPAGE);  // a hint: may be refused
    Header* h = reinterpret_cast<Header*>(start);
    *h = Header{size, map, mapSize, 0};
    return h + 1;
}

}  // namespace

namespace pixelmemory {

void* Allocate(size_t size) {
    if (size > SIZE_MAX - kHugePage * 2) return nullptr;
    if (size < kOwnPagesFrom) {
        Header* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
        if (h == nullptr) return nullptr;
        *h = Header{size, nullptr, 0, 0};
        return h + 1;
    }
    bool fresh;
    return AllocateOwn(size, &fresh);
}

void Free(void* p) {
    if (p == nullptr) return;
    Header* h = HeaderOf(p);
    if (h->map != nullptr) Keep(h->map, h->mapSize);
    else std::free(h);
}

void* AllocateZeroed(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const size_t total = count * size;
    if (total > SIZE_MAX - kHugePage * 2) return nullptr;
    bool fresh = false;
    void* p = total < kOwnPagesFrom ? Allocate(total) : AllocateOwn(total, &fresh);
    if (p != nullptr && !fresh) std::memset(p, 0, total);  // fresh mappings are zero
    return p;
}

void* Reallocate(void* p, size_t size) {
    if (p == nullptr) return Allocate(size);
    Header* h = HeaderOf(p);
    if (h->map == nullptr && size < kOwnPagesFrom) {
        Header* moved = static_cast<Header*>(std::realloc(h, sizeof(Header) + size));
        if (moved == nullptr) return nullptr;
        moved->size = size;
        return moved + 1;
    }
    void* q = Allocate(size);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, h->size < size ? h->size : size);
    Free(p);
    return q;
}

bool HasOwnPages(void* p) { return p != nullptr && HeaderOf(p)->map != nullptr; }

void* AllocatePages(size_t size) {
    if (size == 0 || size > SIZE_MAX - kHugePage * 2) return nullptr;
#ifdef HALL_SANITIZED
    return std::calloc(1, size);
#else
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return m == MAP_FAILED ? nullptr : m;
#endif
}

void FreePages(void* p, size_t size) {
    if (p == nullptr) return;
#ifdef HALL_SANITIZED
    (void)size;
    std::free(p);
#else
    munmap(p, size);
#endif
}

}  // namespace pixelmemory

bool usePagesOfTheirOwnForPixels() {
#ifdef HALL_SANITIZED
    return false;
#else
    static bool s_bInUse = false;
    if (!s_bInUse && SDL_GetNumAllocations() == 0)
        s_bInUse = SDL_SetMemoryFunctions(pixelmemory::Allocate, pixelmemory::AllocateZeroed,
                                          pixelmemory::Reallocate, pixelmemory::Free) == 0;
    return s_bInUse;
#endif
}

}  // namespace backend
NS_CC_END
