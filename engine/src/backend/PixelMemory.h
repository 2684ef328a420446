// Where SDL keeps its big buffers: the pixels of pictures being decoded, of textures and of the
// frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CCPlatformMacros.h"

NS_CC_BEGIN
namespace backend {

// Gives SDL an allocator that maps each buffer of a megabyte or more on its own, aligned to and
// marked for the system's huge pages: the first touch of a 4 MB picture then costs a few page
// faults instead of a thousand, which on some machines is most of what decoding it takes. (Not
// a last huge page that the buffer would fill less than half of: a huge page is resident whole.)
// Smaller buffers go to the C library. Done only before SDL has allocated anything (otherwise
// nothing changes) and not under the sanitizers, which are to see every buffer. True when SDL
// allocates so from now on.
bool usePagesOfTheirOwnForPixels();

// That allocator, as malloc, calloc, realloc and free.
namespace pixelmemory {
void* Allocate(size_t size);
void* AllocateZeroed(size_t count, size_t size);
void* Reallocate(void* p, size_t size);
void Free(void* p);
// Does the block have pages of its own (rather than the C library's)?
bool HasOwnPages(void* p);
// A block for a buffer of about size bytes that SDL is about to be asked for (a texture's pixels,
// which SDL zeroes as it makes them), its pages written now by the calling thread: on a machine
// where writing a page for the first time is dear, that thread pays for it rather than the one
// that asks (the main thread, say). The next allocation of at least size bytes, and less than a
// huge page more, takes the block that fits it best. Returns a ticket for Unprepare; 0 when
// nothing was prepared (SDL doesn't allocate through this allocator, or no memory).
uintptr_t Prepare(size_t size);
// Lets go of the prepared block of the ticket unless it was taken (any thread; 0 does nothing).
void Unprepare(uintptr_t ticket);
// A zeroed block of size on pages of its own whatever its size, given back to the system when
// freed: blocks of a few hundred kilobytes made and freed now and then, which the C library
// would keep in its heap and hold it up with. (From the C library under the sanitizers, which
// are to see every buffer.) Null when there is no memory; FreePages takes the same size.
void* AllocatePages(size_t size);
void FreePages(void* p, size_t size);
// Gives the whole pages within [p, p + size) memory of their own now, as writing a byte of each
// would, but with one call into the system rather than a page fault each: where a fault is dear
// (a virtual machine) that takes half the time. The bytes stay as they were. False when the
// system can't (before Linux 5.14): the pages then come with their first writing, as before.
bool WritePagesNow(void* p, size_t size);
}  // namespace pixelmemory

}  // namespace backend
NS_CC_END
