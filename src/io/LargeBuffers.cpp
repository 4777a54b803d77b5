// Large buffers on huge pages.
//
// A game file is read into one buffer and planned into a copy: GP2.EXE alone is 5.7 MB, and an
// export touches three or four such buffers. On 4 KB pages that is a page fault per 4 KB, and
// on a virtual machine a fault costs ten microseconds or more: most of an export's time went
// to faults, not to the work. Blocks of 4 MB and more are asked for on 2 MB pages where the
// system offers them (transparent huge pages, "madvise" mode), as glibc's hugetlb tunable
// does; everything else is plain malloc.
//
// Linked into the programs only (not the libraries), and left out under the sanitizers, which
// bring their own allocator.
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CIRCUITEER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CIRCUITEER_SANITIZED 1
#endif
#endif

#if defined(__linux__) && !defined(CIRCUITEER_SANITIZED)
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

void* Allocate(std::size_t size) {
    if (size >= kLargeBlock && size <= SIZE_MAX - kHugePage) {
        // Whole 2 MB pages from the start (free() takes such a block back like any other).
        const std::size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
        if (void* block = std::aligned_alloc(kHugePage, whole)) {
            ::madvise(block, whole, MADV_HUGEPAGE); // a hint: ignored where not offered
            return block;
        }
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

#endif
