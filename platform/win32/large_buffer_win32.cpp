#include <windows.h>

#include "platform/platform.h"

namespace platform {

// Large pages need a privilege that players' accounts do not hold: whole pages straight from the
// system, without the heap's bookkeeping, are what is left.
void* allocate_large(std::size_t bytes) {
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void free_large(void* memory, std::size_t) {
    if (memory != nullptr) ::VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace platform
