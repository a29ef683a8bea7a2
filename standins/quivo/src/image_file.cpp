/*
 * Picks an image format from a path's extension, hands a checked picture to that format's encoder
 * and writes the resulting bytes to disk. The steps are separate, so a file is opened only once
 * its bytes are complete in memory.
 */
#include "image_file.h"

#include <fstream>
#include <system_error>

namespace quivo {
namespace {

struct Extension {
  const wchar_t* text;
  ImageFormat format;
};

constexpr Extension kExtensions[] = {
    {L"jpg", ImageFormat::kJpg}, {L"bmp", ImageFormat::kBmp}, {L"png", ImageFormat::kPng},
    {L"tif", ImageFormat::kTif}, {L"tga", ImageFormat::kTga}, {L"pcx", ImageFormat::kPcx},
    {L"ras", ImageFormat::kRas},
};

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

std::optional<ImageFormat> FormatOfPath(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t separator = path.find_last_of(L"\\/");
  // A dot before the last separator belongs to a folder: "a.png/page" has no extension.
  if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator)) return std::nullopt;
  std::wstring ext = path.substr(dot + 1);
  for (wchar_t& c : ext) c = AsciiLower(c);
  for (const Extension& e : kExtensions)
    if (ext == e.text) return e.format;
  return std::nullopt;
}

bool EncodePicture(const Picture& p, Dpi dpi, ImageFormat format, std::vector<uint8_t>& out) {
  // The buffer must match the stated size exactly, so encoders can walk the rows without checks of
  // their own.
  if (p.width < 1 || p.height < 1 || (p.channels != 1 && p.channels != 3) ||
      p.pixels.size() != p.Stride() * static_cast<size_t>(p.height))
    return false;
  switch (format) {
    case ImageFormat::kJpg: return EncodeJpg(p, dpi, out);
    case ImageFormat::kBmp: return EncodeBmp(p, dpi, out);
    case ImageFormat::kPng: return EncodePng(p, dpi, out);
    case ImageFormat::kTif: return EncodeTif(p, dpi, out);
    case ImageFormat::kTga: return EncodeTga(p, out);
    case ImageFormat::kPcx: return EncodePcx(p, dpi, out);
    case ImageFormat::kRas: return EncodeRas(p, out);
  }
  // Reached only by a value outside the enum.
  return false;
}

bool WriteWholeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error shows only in the fail() after it.
  out.close();
  if (!out.fail()) return true;
  std::error_code ec;
  // The error_code form does not throw; a failed removal still returns false.
  std::filesystem::remove(file, ec);
  return false;
}

}  // namespace quivo
