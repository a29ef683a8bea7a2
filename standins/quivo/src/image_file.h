// Image files: the seven formats of the capture's format list, picked by the file's extension,
// each with the picture's resolution where the format has a place for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image.h"

namespace quivo {

// Numbered as QUIVOSIM_FORMAT_ in quivo_sim.h.
enum class ImageFormat { kJpg = 1, kBmp, kPng, kTif, kTga, kPcx, kRas };

// The format of a path's extension ("jpg", "bmp", "png", "tif", "tga", "pcx", "ras", in any case);
// nullopt for any other or none.
std::optional<ImageFormat> FormatOfPath(const std::wstring& path);

// Each encoder replaces out with the whole file, or returns false (out then undefined) when the
// format cannot hold a picture of that size or no memory can be had.  A resolution of 0 on
// either axis is written as "none known" where the format can say so.
bool EncodeJpg(const Picture& p, Dpi dpi, std::vector<uint8_t>& out);
bool EncodePng(const Picture& p, Dpi dpi, std::vector<uint8_t>& out);
bool EncodeBmp(const Picture& p, Dpi dpi, std::vector<uint8_t>& out);
bool EncodeTga(const Picture& p, std::vector<uint8_t>& out);
bool EncodeTif(const Picture& p, Dpi dpi, std::vector<uint8_t>& out);
bool EncodePcx(const Picture& p, Dpi dpi, std::vector<uint8_t>& out);
bool EncodeRas(const Picture& p, std::vector<uint8_t>& out);

bool EncodePicture(const Picture& p, Dpi dpi, ImageFormat format, std::vector<uint8_t>& out);

// Writes the bytes as the whole file, replacing one that is there; false when the file cannot be
// made (its folder missing, say) or written, and then a file begun is removed again.
bool WriteWholeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Pixels per metre of a resolution in dots per inch, rounded.
uint32_t PixelsPerMetre(int dpi);

}  // namespace quivo
