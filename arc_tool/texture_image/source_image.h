// SourceImage: an image on its way into a texture, first in the pixel kind its file stored, then
// as float RGBA (kind 10), the one form the resize filters and the texel conversion work on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace texture_image {

// The kinds of pixel data an image can hold. The comments give the bytes of one pixel in memory.
enum class PixelKind : int {
    kNone = 0,
    kA8R8G8B8 = 1,  // blue, green, red, alpha
    kX8R8G8B8 = 2,  // blue, green, red, 255
    kR5G6B5 = 3,    // little-endian 16-bit word
    kX1R5G5B5 = 4,  // little-endian 16-bit word, bit 15 unused
    kA1R5G5B5 = 5,  // little-endian 16-bit word, alpha in bit 15
    kA4R4G4B4 = 6,  // little-endian 16-bit word
    kIndexed8 = 7,  // index into the palette
    kL8 = 8,        // grey
    kA8L8 = 9,      // grey, alpha
    kFloatRgba = 10,
    kX4R4G4B4 = 11,
    kA8 = 12,
};

struct PaletteEntry {
    std::uint8_t red = 255, green = 255, blue = 255, alpha = 255;
};

// Buffers from this size on come from the platform's large-buffer memory.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{32} << 20;

// An allocator that leaves new elements uninitialised: for buffers written whole right after.
// Large buffers (whole images and levels) take memory whose first touch is cheap.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        if (count * sizeof(T) < kLargeBufferBytes) return std::allocator<T>::allocate(count);
        void* memory = platform::allocate_large(count * sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        if (count * sizeof(T) < kLargeBufferBytes) {
            std::allocator<T>::deallocate(memory, count);
        } else {
            platform::free_large(memory, count * sizeof(T));
        }
    }
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Float texels: red, green, blue, alpha of each texel, rows one after another.
using TexelBuffer = std::vector<float, UninitializedAllocator<float>>;

// The most texels an image or texture may have here. Its float form takes 16 bytes a texel and the
// way back holds it and the next level at once: 512 MiB in a 32-bit program, 4 GiB otherwise.
inline constexpr std::uint64_t kMaxImageTexels = sizeof(void*) == 4 ? std::uint64_t{1} << 25
                                                                    : std::uint64_t{1} << 28;

struct SourceImage {
    PixelKind pixelKind = PixelKind::kNone;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes from one row to the next (of data, or of texels for kFloatRgba: width x 16).
    std::uint32_t rowPitch = 0;
    // Pixel data of every kind but kFloatRgba.
    std::vector<std::uint8_t> data;
    // kFloatRgba: red, green, blue, alpha of each texel, rows one after another.
    TexelBuffer texels;
    // kIndexed8 only: 256 entries.
    std::vector<PaletteEntry> palette;
};

// Sizes a buffer to count elements, or gives false when that is more than memory allows (a
// damaged or hostile file may claim any size; a 32-bit program can hold far less than a 64-bit
// one). The elements are value-initialised, but left uninitialised by the UninitializedAllocator
// (for buffers written whole right after).
template <typename T, typename Allocator>
bool TryResize(std::vector<T, Allocator>& buffer, std::uint64_t count) {
    if (count > buffer.max_size()) return false;
    try {
        buffer.clear();
        buffer.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace texture_image
