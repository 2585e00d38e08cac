// The resize filters against small cases worked out by hand.
#include "arc_tool/texture_image/resize_filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace texture_image {
namespace {

using Matrix = std::vector<std::vector<float>>;

// How much of each source texel lands in each destination texel of a one-row resampling:
// row j of the result is the destination row when only source texel j is 1 (in every channel).
Matrix Weights(std::uint32_t filter, std::uint32_t source_width, std::uint32_t destination_width) {
    // Each column is filled by one run of the filter on an impulse at source texel j, so the
    // matrix is destination by source.
    Matrix weights(destination_width, std::vector<float>(source_width, 0.0f));
    for (std::uint32_t j = 0; j < source_width; ++j) {
        std::vector<float> source(std::size_t{source_width} * 4, 0.0f);
        for (int c = 0; c < 4; ++c) source[std::size_t{j} * 4 + c] = 1.0f;
        // Starting at -1 makes any destination texel the filter leaves unwritten show up instead
        // of passing as a weight of 0.
        std::vector<float> destination(std::size_t{destination_width} * 4, -1.0f);
        // A height of 1 keeps the job to one row, so only the horizontal weights are seen.
        EXPECT_EQ(FilterImage(filter, 0, source, source_width, 1, destination, destination_width, 1),
                  kStatusOk);
        for (std::uint32_t i = 0; i < destination_width; ++i) {
            weights[i][j] = destination[std::size_t{i} * 4];
            // The impulse is 1 in all four channels, so every channel must carry the weight found
            // in channel 0.
            for (int c = 1; c < 4; ++c) EXPECT_EQ(destination[std::size_t{i} * 4 + c], weights[i][j]);
        }
    }
    return weights;
}

struct WeightCase {
    const char* name;
    std::uint32_t filter;
    std::uint32_t sourceWidth;
    Matrix expected;  // destination texel by source texel
};

std::vector<WeightCase> WeightCases() {
    // FilterImage reads the U flag for columns and the V flag for rows; both are set so the case
    // matches a fully clamped image.
    const std::uint32_t clamp = kFilterClampU | kFilterClampV;
    // For the point cases, PointThreeToTwo steps (3 << 16) / 2 = 98304, so destination 1 takes
    // source 98304 >> 16 = 1; the code 2 in PointDoubles also selects the point filter. For
    // TriangleEightToFourWrapping (d = 0.5), the first half-tent of source 0 covers [-0.25, 0) and
    // wraps to destination 3 with weight 0.25 x 0.25 = 1/16.
    return {
        {"PointHalves", kFilterPoint, 4, {{1, 0, 0, 0}, {0, 0, 1, 0}}},
        {"PointDoubles", 2, 2, {{1, 0}, {1, 0}, {0, 1}, {0, 1}}},
        {"PointThreeToTwo", kFilterPoint, 3, {{1, 0, 0}, {0, 1, 0}}},
        // Destination position i samples source position i x scale - 0.5, so position 0 lies half
        // a texel before texel 0: it takes half of the last texel when the image wraps, and
        // texel 0 alone when the edge is clamped.
        {"LinearDoublesWrapping", kFilterLinear, 2, {{0.5f, 0.5f}, {1, 0}, {0.5f, 0.5f}, {0, 1}}},
        {"LinearDoublesClamped", kFilterLinear | clamp, 2, {{1, 0}, {1, 0}, {0.5f, 0.5f}, {0, 1}}},
        {"LinearSameSizeWrapping", kFilterLinear, 3, {{0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}},
        {"LinearSameSizeClamped", kFilterLinear | clamp, 3, {{1, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}},
        {"LinearHalvesWrapping", kFilterLinear, 4, {{0.5f, 0, 0, 0.5f}, {0, 0.5f, 0.5f, 0}}},
        {"TriangleEightToFourWrapping",
         kFilterTriangle,
         8,
         {{7 / 16.f, 7 / 16.f, 1 / 16.f, 0, 0, 0, 0, 1 / 16.f},
          {0, 1 / 16.f, 7 / 16.f, 7 / 16.f, 1 / 16.f, 0, 0, 0},
          {0, 0, 0, 1 / 16.f, 7 / 16.f, 7 / 16.f, 1 / 16.f, 0},
          {1 / 16.f, 0, 0, 0, 0, 1 / 16.f, 7 / 16.f, 7 / 16.f}}},
        {"TriangleEightToFourClamped",
         kFilterTriangle | clamp,
         8,
         {{0.5f, 7 / 16.f, 1 / 16.f, 0, 0, 0, 0, 0},
          {0, 1 / 16.f, 7 / 16.f, 7 / 16.f, 1 / 16.f, 0, 0, 0},
          {0, 0, 0, 1 / 16.f, 7 / 16.f, 7 / 16.f, 1 / 16.f, 0},
          {0, 0, 0, 0, 0, 1 / 16.f, 7 / 16.f, 0.5f}}},
        {"TriangleTwoToFourWrapping",
         kFilterTriangle,
         2,
         {{0.75f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        // -1 stands for the triangle filter.
        {"DefaultCodeIsTriangle",
         kFilterDefault,
         2,
         {{0.75f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.25f, 0.75f}}},
        {"BoxHalvesARow", kFilterBox, 4, {{0.5f, 0.5f, 0, 0}, {0, 0, 0.5f, 0.5f}}},
        {"BoxDropsAnOddLastTexel", kFilterBox, 5, {{0.5f, 0.5f, 0, 0, 0}, {0, 0, 0.5f, 0.5f, 0}}},
        {"BoxKeepsASingleTexel", kFilterBox, 1, {{1}}},
    };
}

// gtest prints a failing case by its name rather than by its bytes.
void PrintTo(const WeightCase& c, std::ostream* out) {
    *out << c.name;
}

class FilterWeights : public testing::TestWithParam<WeightCase> {};

TEST_P(FilterWeights, MatchTheHandWorkedTable) {
    const WeightCase& c = GetParam();
    const Matrix weights = Weights(c.filter, c.sourceWidth, static_cast<std::uint32_t>(c.expected.size()));
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        for (std::size_t j = 0; j < c.sourceWidth; ++j)
            EXPECT_NEAR(weights[i][j], c.expected[i][j], 1e-6f) << "destination " << i << ", source " << j;
}

// The test names come from each case's name field, so the names must be unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(OneRow, FilterWeights, testing::ValuesIn(WeightCases()),
                         [](const testing::TestParamInfo<WeightCase>& info) { return info.param.name; });

// A float image whose texel (x, y) holds x + 10 y in every channel.
SourceImage Ramp(std::uint32_t width, std::uint32_t height) {
    SourceImage image;
    image.pixelKind = PixelKind::kFloatRgba;
    image.width = width;
    image.height = height;
    image.rowPitch = width * 16;
    // The channels are equal, so a filter that mixes channels would show up in the first channel
    // alone.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) image.texels.push_back(static_cast<float>(x + 10 * y));
    return image;
}

std::vector<float> FirstChannel(const SourceImage& image) {
    std::vector<float> values;
    for (std::size_t i = 0; i < image.texels.size(); i += 4) values.push_back(image.texels[i]);
    return values;
}

TEST(BoxFilter, AveragesTwoByTwoGroupsAndLeavesTheOddEdgeOut) {
    // From 5 x 5 to 2 x 2: texel (0, 0) is (0 + 1 + 10 + 11) / 4 = 5.5, and column 4 and row 4 are
    // never read. This goes through ResizeImage's in-place box path.
    SourceImage image = Ramp(5, 5);
    ASSERT_EQ(ResizeImage(image, 2, 2, kFilterBox, 0), kStatusOk);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.rowPitch, 32u);
    EXPECT_EQ(FirstChannel(image), (std::vector<float>{5.5f, 7.5f, 25.5f, 27.5f}));
}

TEST(BoxFilter, KeyedPathGivesTheSameMeans) {
    SourceImage image = Ramp(5, 5);
    // Key 0xFF000000 reads as (0, 0, 0, 1); ramp texels are equal in all channels, so none match,
    // and the means are those of the direct path.
    ASSERT_EQ(ResizeImage(image, 2, 2, kFilterBox | kFilterBoxKeyed, 0xFF000000), kStatusOk);
    EXPECT_EQ(FirstChannel(image), (std::vector<float>{5.5f, 7.5f, 25.5f, 27.5f}));
}

TEST(BoxFilter, AveragesRowsInPairsOfAOneTexelWideImage) {
    // Width 1 stays 1, so each texel is paired with itself: (0 + 0 + 10 + 10) / 4 = 5.
    SourceImage image = Ramp(1, 8);
    ASSERT_EQ(ResizeImage(image, 1, 4, kFilterBox, 0), kStatusOk);
    EXPECT_EQ(FirstChannel(image), (std::vector<float>{5, 25, 45, 65}));
}

TEST(BoxFilter, RefusesAnythingButHalving) {
    for (auto [width, height] :
         {std::pair{3u, 3u}, std::pair{2u, 4u}, std::pair{4u, 1u}, std::pair{1u, 1u}}) {
        SourceImage image = Ramp(4, 4);
        const auto before = image.texels;
        EXPECT_EQ(ResizeImage(image, width, height, kFilterBox, 0), kStatusFail) << width << " x " << height;
        EXPECT_EQ(image.texels, before);
        EXPECT_EQ(image.width, 4u);
    }
}

TEST(ResizeImage, SameSizeKeepsThePixelBuffer) {
    SourceImage image = Ramp(4, 2);
    const float* before = image.texels.data();
    // Equal sizes return before the filter code is looked at, so even code 99 succeeds.
    EXPECT_EQ(ResizeImage(image, 4, 2, 99, 0), kStatusOk);
    EXPECT_EQ(image.texels.data(), before);
}

TEST(ResizeImage, UnknownFilterCodesLeaveTheImageAlone) {
    // A low byte of 0, 6 or 0xFF matches no filter; 0x100000 and 0x80000000 exceed the highest
    // accepted code.
    for (std::uint32_t code : {0u, 6u, 0xFFu, 0x100000u, 0x80000000u}) {
        SourceImage image = Ramp(4, 4);
        const auto before = image.texels;
        EXPECT_EQ(ResizeImage(image, 2, 2, code, 0), kStatusFail) << code;
        // A failed non-box resize only ever wrote its own new buffer, which is dropped.
        EXPECT_EQ(image.texels, before);
    }
}

TEST(ResizeImage, RefusesImagesThatAreNotFloat) {
    SourceImage image;
    image.pixelKind = PixelKind::kA8R8G8B8;
    image.width = image.height = 2;
    image.data.assign(16, 0);
    // The pixel kind is checked first, so the box sizes here are never examined.
    EXPECT_EQ(ResizeImage(image, 1, 1, kFilterBox, 0), kStatusInvalidArg);
}

TEST(ResizeImage, TwoDimensionalTriangleSumsToOne) {
    // A flat image stays flat through the triangle filter, whatever the sizes.
    SourceImage image;
    image.pixelKind = PixelKind::kFloatRgba;
    image.width = 7;
    image.height = 5;
    image.texels.assign(7 * 5 * 4, 0.25f);
    // Every destination texel's horizontal and vertical weights each sum to one, so a flat value
    // survives up to float rounding.
    ASSERT_EQ(ResizeImage(image, 3, 11, kFilterTriangle, 0), kStatusOk);
    for (float value : image.texels) EXPECT_NEAR(value, 0.25f, 1e-6f);
}

TEST(ColorKey, KeyedTexelsReadAsTransparentBlack) {
    // Key 0x80FF0000: red 1, green 0, blue 0, alpha 128/255.
    const float k = 1.0f / 255.0f;
    std::vector<float> source = {1, 0, 0, 128 * k, 0.5f, 0.5f, 0.5f, 1};
    std::vector<float> destination(8, -1.0f);
    // Point at the same size copies texel i to texel i. The key's alpha, 128 x (1 / 255), is
    // computed the same way as the source's, so the match is exact.
    ASSERT_EQ(FilterImage(kFilterPoint, 0x80FF0000, source, 2, 1, destination, 2, 1), kStatusOk);
    EXPECT_EQ(destination, (std::vector<float>{0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1}));
}

TEST(ColorKey, KeyZeroChangesNothing) {
    std::vector<float> source = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1};
    std::vector<float> keyed(8), plain(8);
    ASSERT_EQ(FilterImage(kFilterLinear, 0, source, 2, 1, keyed, 2, 1), kStatusOk);
    // Key 0 reads as (0, 0, 0, 0), which the first texel already is, so zeroing it changes
    // nothing. Key 0x01020304 matches neither texel.
    ASSERT_EQ(FilterImage(kFilterLinear, 0x01020304, source, 2, 1, plain, 2, 1), kStatusOk);
    EXPECT_EQ(keyed, plain);
}

}  // namespace
}  // namespace texture_image
