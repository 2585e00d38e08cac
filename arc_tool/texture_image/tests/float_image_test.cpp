#include "arc_tool/texture_image/float_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "arc_tool/texture_image/resize_filters.h"
#include "arc_tool/texture_image/tga_writer.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace texture_image {
namespace {

// A TGA whose pixel i has the bytes blue, green, red, alpha given.
std::vector<std::uint8_t> Tga(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bgra) {
    return EncodeTga32(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), bgra);
}

TEST(LoadSourceImages, TheSecondImagesFirstChannelBecomesTheAlpha) {
    // The colour image is 4 x 2, the alpha image 2 x 4; both are resampled (point filter: rows or
    // columns doubled) to 4 x 4. The colour key (red 255, alpha 255) applies to the first image only.
    std::vector<std::uint8_t> colour, alpha;
    for (std::uint8_t i = 0; i < 8; ++i) {
        const bool key = i == 5;  // blue 0, green 0, red 255, alpha 255
        colour.insert(colour.end(), {std::uint8_t(key ? 0 : 10 * i), std::uint8_t(key ? 0 : 20),
                                     std::uint8_t(key ? 255 : 0), 255});
    }
    for (std::uint8_t i = 0; i < 8; ++i) alpha.insert(alpha.end(), {0, 0, std::uint8_t(i == 6 ? 255 : 30 * i), 255});
    SourceImage image;
    ASSERT_EQ(LoadSourceImages(image, Tga(4, 2, colour), Tga(2, 4, alpha), kFilterPoint, 0xFFFF0000u),
              kStatusOk);
    ASSERT_EQ(image.pixelKind, PixelKind::kFloatRgba);
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const float* t = &image.texels[(y * 4 + x) * 4];
            const std::uint32_t c = (y / 2) * 4 + x, a = y * 2 + x / 2;
            const bool keyed = c == 5;
            EXPECT_FLOAT_EQ(t[0], 0.0f) << x << "," << y;  // red 0 but for the keyed texel
            EXPECT_FLOAT_EQ(t[1], keyed ? 0.0f : 20 / 255.0f) << x << "," << y;
            EXPECT_FLOAT_EQ(t[2], keyed ? 0.0f : 10.0f * c / 255.0f) << x << "," << y;
            EXPECT_FLOAT_EQ(t[3], (a == 6 ? 255 : 30.0f * a) / 255.0f) << x << "," << y;
        }
    }
    // Without a second image the first comes as it stands, its own alpha kept.
    ASSERT_EQ(LoadSourceImages(image, Tga(4, 2, colour), {}, kFilterPoint, 0xFFFF0000u), kStatusOk);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_FLOAT_EQ(image.texels[3], 1.0f);
    // A damaged second image fails the load and leaves no pixels.
    EXPECT_NE(LoadSourceImages(image, Tga(4, 2, colour), std::vector<std::uint8_t>(10), kFilterPoint, 0),
              kStatusOk);
    EXPECT_TRUE(image.texels.empty());
}

// 8-bit pixels become the floats the texel conversion gives them, whichever way they are read.
TEST(ConvertImageToFloat, BgraPixelsGiveWhatTheTexelConversionGives) {
    std::mt19937 random(5);
    std::vector<std::uint8_t> bgra(64 * 4);
    for (auto& b : bgra) b = static_cast<std::uint8_t>(random());
    SourceImage image;
    ASSERT_EQ(ConvertImageToFloat(image, Tga(16, 4, bgra)), kStatusOk);
    std::vector<float> expected(64 * 4);
    ASSERT_EQ(xbox_texture::CopyXboxSurface(
                  std::span(reinterpret_cast<std::uint8_t*>(expected.data()), expected.size() * 4), 16 * 16, 16, 4,
                  xbox_texture::kFormatFloatRgba, {}, bgra, 16 * 4, 0x18280006, std::nullopt, 0, 0.0f),
              xbox_texture::kStatusOk);
    EXPECT_EQ(std::vector<float>(image.texels.begin(), image.texels.end()), expected);
    // Stored bottom row first (descriptor bit 5 clear), and with an image identifier before the
    // pixels: the same image.
    std::vector<std::uint8_t> bottom_up = Tga(16, 4, bgra);
    bottom_up.resize(18);
    bottom_up[0] = 3;
    bottom_up[17] = 0x08;
    bottom_up.insert(bottom_up.end(), {1, 2, 3});
    for (std::uint32_t y = 4; y-- > 0;) {
        bottom_up.insert(bottom_up.end(), bgra.begin() + y * 64, bgra.begin() + (y + 1) * 64);
    }
    ASSERT_EQ(ConvertImageToFloat(image, bottom_up), kStatusOk);
    EXPECT_EQ(std::vector<float>(image.texels.begin(), image.texels.end()), expected);
}

}  // namespace
}  // namespace texture_image
