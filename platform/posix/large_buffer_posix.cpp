#include <sys/mman.h>

#include "platform/platform.h"

namespace platform {

void* allocate_large(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    // Only a hint: without large pages the buffer works the same, only its first touch is dearer.
    ::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
#ifdef __linux__
    // The pages are made now, in one call, rather than one trap at a time as they are first
    // written (which a virtual machine makes dear). Older kernels refuse the request: no harm.
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, Linux 5.14 and later
    ::madvise(memory, bytes, kPopulateWrite);
#endif
    return memory;
}

void free_large(void* memory, std::size_t bytes) {
    if (memory != nullptr) ::munmap(memory, bytes);
}

}  // namespace platform
