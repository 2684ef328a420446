#include "PixelMemory.h"

#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    // A huge page more than needed, so that the block can start on a huge-page boundary.
    const size_t mapSize = (sizeof(Header) + size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* m = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    char* map = static_cast<char*>(m);
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1));
    madvise(start, mapSize - static_cast<size_t>(start - map), MADV_HUGEPAGE);  // a hint: may be refused
    Header* h = reinterpret_cast<Header*>(start);
    *h = Header{size, map, mapSize, 0};
    return h + 1;
}

void Free(void* p) {
    if (p == nullptr) return;
    Header* h = HeaderOf(p);
    if (h->map != nullptr) munmap(h->map, h->mapSize);
    else std::free(h);
}

void* AllocateZeroed(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const size_t total = count * size;
    void* p = Allocate(total);
    if (p != nullptr && HeaderOf(p)->map == nullptr) std::memset(p, 0, total);  // fresh mappings are zero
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
