// The allocator the SDL backend gives SDL for its pixel buffers: small blocks from the C
// library, big ones on pages of their own starting on a huge-page boundary, and realloc keeping
// the contents whichever way a block moves.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../../engine/src/backend/PixelMemory.h"

using namespace cocos2d::backend;

namespace {

const size_t kMB = 1u << 20;

void Fill(void* p, size_t n, unsigned char seed) {
    for (size_t i = 0; i < n; i += 4093) static_cast<unsigned char*>(p)[i] = (unsigned char)(seed + i);
    static_cast<unsigned char*>(p)[n - 1] = seed;
}

bool Holds(const void* p, size_t n, unsigned char seed) {
    for (size_t i = 0; i < n - 1; i += 4093)
        if (static_cast<const unsigned char*>(p)[i] != (unsigned char)(seed + i)) return false;
    return static_cast<const unsigned char*>(p)[n - 1] == seed;
}

}  // namespace

TEST(PixelMemory, BlocksBySizeAlignedAndWhole) {
    const struct {
        size_t size;
        bool own;
    } cases[] = {{1, false}, {100, false}, {kMB - 1, false}, {kMB, true}, {3 * kMB + 5, true}, {17 * kMB, true}};
    for (const auto& c : cases) {
        void* p = pixelmemory::Allocate(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(pixelmemory::HasOwnPages(p), c.own) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
        if (c.own) {
            EXPECT_LE(reinterpret_cast<uintptr_t>(p) % (2 * kMB), 64u) << "its header starts a huge page";
        }
        Fill(p, c.size, 7);
        EXPECT_TRUE(Holds(p, c.size, 7));
        pixelmemory::Free(p);
    }
    pixelmemory::Free(nullptr);
    EXPECT_EQ(pixelmemory::Allocate(SIZE_MAX - 16), nullptr);
}

TEST(PixelMemory, ZeroedAndReallocatedBothWays) {
    for (size_t n : {size_t(64), 2 * kMB}) {
        unsigned char* p = static_cast<unsigned char*>(pixelmemory::AllocateZeroed(n, 3));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < 3 * n; i += 997) ASSERT_EQ(p[i], 0) << n;
        EXPECT_EQ(p[3 * n - 1], 0);
        pixelmemory::Free(p);
    }
    EXPECT_EQ(pixelmemory::AllocateZeroed(SIZE_MAX / 2, 3), nullptr);

    // Small to big to bigger to small: what fits stays.
    void* p = pixelmemory::Reallocate(nullptr, 1000);
    Fill(p, 1000, 3);
    const size_t sizes[] = {kMB + 10, 5 * kMB, 2000, 300};
    size_t kept = 1000;
    for (size_t n : sizes) {
        p = pixelmemory::Reallocate(p, n);
        ASSERT_NE(p, nullptr);
        const size_t common = kept < n ? kept : n;
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i + 1 < common; i += 4093) ASSERT_EQ(b[i], (unsigned char)(3 + i)) << n;
        EXPECT_EQ(pixelmemory::HasOwnPages(p), n >= kMB);
        Fill(p, n, 3);
        kept = n;
    }
    pixelmemory::Free(p);
}

// A big block freed is kept for the next of its size, as a screen that makes and frees a scratch
// buffer every frame needs; handed out again zeroed where asked, and whole either way.
TEST(PixelMemory, FreedBigBlocksServeTheNextOfTheirSize) {
    void* p = pixelmemory::Allocate(3 * kMB);
    ASSERT_NE(p, nullptr);
    Fill(p, 3 * kMB, 9);
    pixelmemory::Free(p);
    unsigned char* z = static_cast<unsigned char*>(pixelmemory::AllocateZeroed(3 * kMB, 1));
    ASSERT_EQ(static_cast<void*>(z), p) << "the freed mapping serves the next block of its size";
    for (size_t i = 0; i < 3 * kMB; i += 997) ASSERT_EQ(z[i], 0) << i;
    EXPECT_EQ(z[3 * kMB - 1], 0);
    pixelmemory::Free(z);
    void* again = pixelmemory::Allocate(3 * kMB - 100);  // within the same mapped size
    EXPECT_EQ(again, p);
    Fill(again, 3 * kMB - 100, 4);
    // Other sizes, and more freed blocks than are kept: each block whole, whatever it reuses.
    void* blocks[5];
    const size_t sizes[5] = {kMB, 5 * kMB, 20 * kMB, kMB + 1, 7 * kMB};
    for (int i = 0; i < 5; ++i) {
        blocks[i] = pixelmemory::Allocate(sizes[i]);
        ASSERT_NE(blocks[i], nullptr);
        Fill(blocks[i], sizes[i], (unsigned char)(20 + i));
    }
    EXPECT_TRUE(Holds(again, 3 * kMB - 100, 4));
    pixelmemory::Free(again);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Holds(blocks[i], sizes[i], (unsigned char)(20 + i))) << sizes[i];
        pixelmemory::Free(blocks[i]);
    }
    for (int i = 0; i < 5; ++i) {
        unsigned char* b = static_cast<unsigned char*>(pixelmemory::AllocateZeroed(sizes[i], 1));
        ASSERT_NE(b, nullptr);
        for (size_t k = 0; k < sizes[i]; k += 4093) ASSERT_EQ(b[k], 0) << sizes[i];
        pixelmemory::Free(b);
    }
}

// Pages of their own for blocks of any size: zeroed, whole, and none for nothing or too much.
TEST(PixelMemory, PagesOfTheirOwnForAnySize) {
    for (size_t n : {size_t(4), size_t(4096), size_t(70001), 3 * kMB}) {
        unsigned char* p = static_cast<unsigned char*>(pixelmemory::AllocatePages(n));
        ASSERT_NE(p, nullptr) << n;
        for (size_t i = 0; i < n; i += 997) ASSERT_EQ(p[i], 0) << n;
        EXPECT_EQ(p[n - 1], 0);
        Fill(p, n, 9);
        EXPECT_TRUE(Holds(p, n, 9));
        pixelmemory::FreePages(p, n);
    }
    EXPECT_EQ(pixelmemory::AllocatePages(0), nullptr);
    EXPECT_EQ(pixelmemory::AllocatePages(SIZE_MAX - 4096), nullptr);
    pixelmemory::FreePages(nullptr, 10);
}

namespace {

// Are all the pages of the block in memory (written before)?
bool Resident(const void* p, size_t n) {
    const uintptr_t page = 4096, from = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(p) + n - from + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (mincore(reinterpret_cast<void*>(from), pages * page, in.data()) != 0) return false;
    for (unsigned char c : in)
        if ((c & 1) == 0) return false;
    return true;
}

}  // namespace

// A block prepared for a buffer about to be asked for has its pages written already, and goes
// to the next allocation of about its size, zeroed: of two, the one that fits best; never one
// much bigger. One nobody took is let go of; letting go of a taken one leaves it to its owner.
TEST(PixelMemory, PreparedBlocksGoWrittenToTheAllocationsTheyWereMadeFor) {
    if (!usePagesOfTheirOwnForPixels()) GTEST_SKIP() << "SDL doesn't allocate through it here";
    EXPECT_EQ(pixelmemory::Prepare(1000), 0u) << "small blocks come from the C library";
    const uintptr_t three = pixelmemory::Prepare(3 * kMB), four = pixelmemory::Prepare(4 * kMB);
    const uintptr_t nine = pixelmemory::Prepare(9 * kMB);
    ASSERT_NE(three, 0u);
    ASSERT_NE(four, 0u);
    ASSERT_NE(nine, 0u);
    unsigned char* a = static_cast<unsigned char*>(pixelmemory::AllocateZeroed(3 * kMB + 72, 1));
    void* b = pixelmemory::Allocate(4 * kMB);
    void* fresh = pixelmemory::Allocate(2 * kMB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(Resident(a, 3 * kMB + 72)) << "the 3 MB block, not the 4 MB one";
    EXPECT_TRUE(Resident(b, 4 * kMB));
    EXPECT_FALSE(Resident(fresh, 2 * kMB)) << "not the 9 MB block";
    for (size_t i = 0; i < 3 * kMB + 72; i += 997) ASSERT_EQ(a[i], 0) << i;
    pixelmemory::Unprepare(three);  // taken: stays its owner's
    pixelmemory::Unprepare(nine);   // not taken: let go of
    Fill(a, 3 * kMB + 72, 5);
    EXPECT_TRUE(Holds(a, 3 * kMB + 72, 5));
    void* later = pixelmemory::Allocate(9 * kMB);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(Resident(later, 9 * kMB)) << "the block let go of is gone";
    for (void* p : {static_cast<void*>(a), b, fresh, later}) pixelmemory::Free(p);
    pixelmemory::Unprepare(0);
}

// Pages made present ahead of their writing: the whole pages within the range are in memory
// afterwards, private or shared (as a window's pixels are), and every byte, in them or in the
// pages cut at either end, is as it was. A range with no whole page, or none, asks nothing.
TEST(PixelMemory, PagesWrittenNowKeepTheirBytes) {
    const size_t kPage = 4096, kSpan = 24 * kPage;
    for (int flags : {MAP_PRIVATE | MAP_ANONYMOUS, MAP_SHARED | MAP_ANONYMOUS}) {
        void* m = mmap(nullptr, kSpan, PROT_READ | PROT_WRITE, flags, -1, 0);
        ASSERT_NE(m, MAP_FAILED);
        unsigned char* base = static_cast<unsigned char*>(m);
        // From inside the second page to inside the last but one: 20 whole pages between.
        unsigned char* p = base + kPage + 100;
        const size_t n = 21 * kPage;
        base[kPage + 50] = 7;      // before the range, in the first page it cuts
        p[3 * kPage] = 9;          // inside it
        p[n - 1] = 11;             // the range's last byte, in the page cut at its end
        EXPECT_FALSE(Resident(p + kPage, 10 * kPage));
        if (pixelmemory::WritePagesNow(p, n)) {
            EXPECT_TRUE(Resident(base + 2 * kPage, 20 * kPage)) << flags;
        } else {
            std::printf("the system can't make pages present ahead: nothing to check but the bytes\n");
        }
        EXPECT_EQ(base[kPage + 50], 7);
        EXPECT_EQ(p[3 * kPage], 9);
        EXPECT_EQ(p[n - 1], 11);
        for (size_t i = 0; i < n; i += 509)
            if (i != 3 * kPage) ASSERT_EQ(p[i], 0) << i;
        EXPECT_FALSE(pixelmemory::WritePagesNow(p, kPage / 2)) << "no whole page";
        EXPECT_FALSE(pixelmemory::WritePagesNow(nullptr, n));
        munmap(m, kSpan);
    }
}
