// Texture classes: a two-dimensional Xbox 360 texture built from an image, every level made from
// the one before it with the box filter, converted to the texture's format and tiled into place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/texture_image/source_image.h"
#include "arc_tool/texture_image/texture_status.h"
#include "arc_tool/xbox_texture/texture_layout.h"

namespace texture_image {

class CBaseTexture {
  public:
    // Fills the texture's Xbox 360 header and gives the sizes of its base and mip data.
    virtual Status SetTextureHeader(xbox_texture::XboxTextureHeader& header, std::uint64_t& base_size,
                                    std::uint64_t& mip_size, bool is_signed) = 0;

  protected:
    CBaseTexture() = default;
    CBaseTexture(const CBaseTexture&) = default;
    CBaseTexture& operator=(const CBaseTexture&) = default;
    ~CBaseTexture() = default;
};

class CTexture2D final : public CBaseTexture {
  public:
    Status SetTextureHeader(xbox_texture::XboxTextureHeader& header, std::uint64_t& base_size,
                            std::uint64_t& mip_size, bool is_signed) override;

    std::string formatName;  // "D3DFMT_..." or "D3DFMT_LIN_..."; empty means A8R8G8B8
    int formatIndex = 0;     // row of the format-name table
    bool isLinear = false;   // the name began "D3DFMT_LIN_"
    bool isSigned = false;
    std::uint32_t filter = 4;  // filter code of the first resampling (triangle)
    int levelCount = 1;
    std::uint32_t colorKey = 0;  // colour key of the first resampling, ARGB
    bool noPackedMips = false;
    bool hasBorder = false;
    std::uint32_t baseOffset = 0;
    std::uint32_t mipOffset = xbox_texture::kMipsAfterBase;
    // The size to build; 0 takes the image's size.
    int width = 0;
    int height = 0;
    // A second TGA whose first channel becomes the image's alpha; empty for none (no road of this
    // program gives one).
    std::vector<std::uint8_t> alphaTga;
    // The image, float RGBA once loaded, and the size it had in its file.
    SourceImage image;
    std::uint32_t loadedWidth = 0;
    std::uint32_t loadedHeight = 0;
};

// Loads the TGA bytes into the texture's image as float RGBA, finds its format, settles its size
// and level count (at most the full chain) and resamples the image to that size with the
// texture's filter. kStatusInvalidArg when the TGA's image or the texture has more than
// kMaxImageTexels texels (loadedWidth and loadedHeight then give the TGA's size).
Status PrepareTextureImage(CTexture2D& texture, std::span<const std::uint8_t> tga);

// Builds every level of the texture from its prepared image: the base data, then the mip data,
// each level in the layout of the texture's format. The image is consumed (it ends at the
// smallest level's size).
Status BuildTextureLevels(CTexture2D& texture, std::vector<std::uint8_t>& texture_data);

// PrepareTextureImage, then BuildTextureLevels.
Status LoadTextureFromTga(CTexture2D& texture, std::span<const std::uint8_t> tga,
                          std::vector<std::uint8_t>& texture_data);

}  // namespace texture_image
