#include "engine/platform/LargePages.h"

#include <SDL.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace Brindlemoor::Engine {

namespace {

// Below this a block holds no whole aligned large page worth asking for.
constexpr std::size_t LargeBlockBytes = std::size_t{4} << 20;
constexpr std::uintptr_t LargePage = std::uintptr_t{2} << 20;

// Only the large pages wholly inside the block: the advice never reaches memory of another
// allocation.
void Advise(void* p, std::size_t bytes) {
    if (p == nullptr || bytes < LargeBlockBytes) return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(p) + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(LargePage - 1);
    // A system without large pages refuses, and the block stays as it was.
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void* Malloc(std::size_t bytes) {
    void* p = std::malloc(bytes);
    Advise(p, bytes);
    return p;
}

void* Calloc(std::size_t count, std::size_t size) {
    // Zeroed by the library; a fresh mapping is zero already and faults in on first touch.
    void* p = std::calloc(count, size);
    if (count != 0 && size <= SIZE_MAX / count) Advise(p, count * size);
    return p;
}

void* Realloc(void* old, std::size_t bytes) {
    void* p = std::realloc(old, bytes);
    Advise(p, bytes);
    return p;
}

void Free(void* p) { std::free(p); }

}  // namespace

void AdviseLargePages(void* block, std::size_t bytes) { Advise(block, bytes); }

void AdviseLargePagesForSdl() {
    static bool done = false;
    if (done) return;
    done = true;
    SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free);
}

}  // namespace Brindlemoor::Engine
