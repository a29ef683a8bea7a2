// Image files read back with stb_image (Debian's libstb-dev), from memory: the whole file is read
// first, its size checked, and the picture's size checked before anything is decoded.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "ocr.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

namespace quivo {

namespace {
// 512 MiB, which also fits the int that stb_image takes as a length.
constexpr std::streamoff kMaxFileBytes = 512ll * 1024 * 1024;
}

// The header is read first, so an oversized picture is refused before its pixels are decoded.
bool LoadPictureFile(const std::filesystem::path& file, Picture& out) {
  std::vector<uint8_t> bytes;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Covers an empty file and the -1 that tellg gives on failure.
    if (size <= 0 || size > kMaxFileBytes || size > INT_MAX) return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  int width = 0, height = 0, components = 0;
  const int length = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &components)) return false;
  if (!PictureSizeAllowed(width, height)) return false;
  // One or two components are grey without or with alpha, three or four are colour; alpha is
  // dropped.
  const int channels = components <= 2 ? 1 : 3;
  int w = 0, h = 0, c = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &c, channels);
  if (!pixels) return false;
  // The copy below relies on the decoded size matching the header's, since out is sized from the
  // header.
  const bool same = w == width && h == height;
  bool made = same && MakePicture(width, height, channels, 0, out);
  if (made) std::memcpy(out.pixels.data(), pixels, out.pixels.size());
  // The decoder's buffer is freed whether or not the picture could be made.
  stbi_image_free(pixels);
  return made;
}

}  // namespace quivo
