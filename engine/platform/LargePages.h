#pragma once

#include <cstddef>
#include <vector>

namespace Brindlemoor::Engine {

// SDL's large blocks (the pictures: decoded atlases, the renderer's copies of them, the screen)
// are asked of the system in 2 MiB pages where it hands them out on request (transparent huge
// pages in "madvise" mode): the software renderer's first frame otherwise spends most of its
// time faulting in 4 KiB pages of freshly allocated pictures. The blocks stay the C library's
// own (SDL's free is the library's), so this may be called at any time, once, on the main
// thread before other threads call SDL.
void AdviseLargePagesForSdl();

// The same for a block of our own not touched yet (a large one only; no effect on others).
void AdviseLargePages(void* block, std::size_t bytes);

// Resizes a vector of plain values to n, a new block advised before it is first touched.
template <class T>
void ResizeInLargePages(std::vector<T>& v, std::size_t n) {
    if (v.capacity() < n) {
        std::vector<T> grown;
        grown.reserve(n);
        AdviseLargePages(grown.data(), n * sizeof(T));
        grown.assign(v.begin(), v.end());
        v.swap(grown);
    }
    v.resize(n);
}

}  // namespace Brindlemoor::Engine
