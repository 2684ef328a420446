#include "PixelMemory.h"

#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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

// Blocks written beforehand for a buffer about to be asked for (see Prepare), under g_keptMutex.
struct Prepared {
    char* map;
    size_t mapSize;
    size_t capacity;  // the most its block can hold
    uintptr_t ticket;
};
std::vector<Prepared> g_prepared;
uintptr_t g_lastTicket = 0;
bool g_bInUse = false;  // SDL allocates through this allocator

// The size of the mapping of a block of size on pages of its own, with a huge page more so that
// the block can start on a huge-page boundary.
size_t MapSizeFor(size_t size) { return (sizeof(Header) + size + kHugePage - 1) / kHugePage * kHugePage + kHugePage; }

char* BlockStart(char* map) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1));
}

// The prepared mapping that fits a block of size best, taken out of the list; null when none.
char* TakePrepared(size_t size, size_t* mapSize) {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    Prepared* best = nullptr;
    for (Prepared& p : g_prepared)
        if (p.capacity >= size && p.capacity - size < kHugePage && (best == nullptr || p.capacity < best->capacity))
            best = &p;
    if (best == nullptr) return nullptr;
    char* map = best->map;
    *mapSize = best->mapSize;
    *best = g_prepared.back();
    g_prepared.pop_back();
    return map;
}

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

// A fresh mapping of mapSize for a block (and its header) of used bytes, marked for huge pages
// from where the block starts: as many as it fills, and one more where it fills more than half of
// it (a huge page is resident whole however little of it is used); null when there is no memory.
char* MapFresh(size_t mapSize, size_t used) {
    void* m = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    char* map = static_cast<char*>(m);
    size_t huge = used / kHugePage * kHugePage;
    if (used - huge > kHugePage / 2) huge += kHugePage;
    if (huge != 0) madvise(BlockStart(map), huge, MADV_HUGEPAGE);  // a hint: may be refused
    return map;
}

// A block of size (at least kOwnPagesFrom) on pages of its own; fresh: its pages are zero (newly
// mapped, or prepared).
void* AllocateOwn(size_t size, bool* fresh) {
    size_t mapSize = MapSizeFor(size);
    char* map = TakePrepared(size, &mapSize);
    *fresh = map != nullptr;
    if (map == nullptr) {
        mapSize = MapSizeFor(size);
        map = TakeKept(mapSize);
    }
    if (map == nullptr) {
        map = MapFresh(mapSize, sizeof(Header) + size);
        if (map == nullptr) return nullptr;
        *fresh = true;
    }
    Header* h = reinterpret_cast<Header*>(BlockStart(map));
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

uintptr_t Prepare(size_t size) {
    // What SDL adds to a buffer it asks for (its alignment) is well within this.
    const size_t kSlack = 4096;
    if (!g_bInUse || size < kOwnPagesFrom || size > SIZE_MAX - kHugePage * 4) return 0;
    const size_t capacity = size + kSlack;
    const size_t mapSize = MapSizeFor(capacity);
    char* map = MapFresh(mapSize, sizeof(Header) + capacity);
    if (map == nullptr) return 0;
    // The pages' first writing (a fresh mapping is zero already).
    const size_t used = sizeof(Header) + capacity;
    if (!WritePagesNow(BlockStart(map), used)) std::memset(BlockStart(map), 0, used);
    std::lock_guard<std::mutex> lock(g_keptMutex);
    g_prepared.push_back(Prepared{map, mapSize, capacity, ++g_lastTicket});
    return g_lastTicket;
}

void Unprepare(uintptr_t ticket) {
    if (ticket == 0) return;
    Prepared unused{nullptr, 0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        for (Prepared& p : g_prepared)
            if (p.ticket == ticket) {
                unused = p;
                p = g_prepared.back();
                g_prepared.pop_back();
                break;
            }
    }
    if (unused.map != nullptr) munmap(unused.map, unused.mapSize);
}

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

bool WritePagesNow(void* p, size_t size) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~(kPage - 1);
    if (p == nullptr || end <= begin) return false;
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

}  // namespace pixelmemory

bool usePagesOfTheirOwnForPixels() {
#ifdef HALL_SANITIZED
    return false;
#else
    if (!g_bInUse && SDL_GetNumAllocations() == 0)
        g_bInUse = SDL_SetMemoryFunctions(pixelmemory::Allocate, pixelmemory::AllocateZeroed,
                                          pixelmemory::Reallocate, pixelmemory::Free) == 0;
    return g_bInUse;
#endif
}

}  // namespace backend
NS_CC_END
