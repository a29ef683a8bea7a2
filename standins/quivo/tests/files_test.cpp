// Saves every format at known sizes and resolutions into one folder, with the pixels the library
// held beside each file and a manifest of what was written, so an independent decoder
// (decode_saved_files.py, run by the next test) can read each file back and compare.
//
// The folder is the application path in QUIVO_FILES_DIR; without it, a temporary folder (the
// decoder then has nothing to read, but the saves are still checked here).
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/environment.h"
#include "platform/paths.h"
#include "quivo_fixture.h"
#include "testing/images.h"
#include "testing/temp_folder.h"

namespace {

struct Format {
  const wchar_t* extension;
  int code;
  bool lossy;
};

constexpr Format kFormats[] = {
    {L"jpg", QUIVOSIM_FORMAT_JPG, true},   {L"bmp", QUIVOSIM_FORMAT_BMP, false}, {L"png", QUIVOSIM_FORMAT_PNG, false},
    {L"tif", QUIVOSIM_FORMAT_TIF, false},  {L"tga", QUIVOSIM_FORMAT_TGA, false}, {L"pcx", QUIVOSIM_FORMAT_PCX, false},
    {L"ras", QUIVOSIM_FORMAT_RAS, false},
};

// Odd widths (row padding), sides that differ and resolutions that differ per axis, so a swap
// shows; the blank one has no resolution and long runs of one value.
struct Case {
  const wchar_t* name;
  int width, height, channels;
  int xdpi, ydpi;  // 0: the image keeps the blank's "none"
  bool blank;
};

constexpr Case kCases[] = {
    {L"colour", 37, 23, 3, 300, 150, false},
    {L"grey", 29, 17, 1, 72, 96, false},
    {L"blank", 150, 3, 3, 0, 0, true},
};

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class SavedFiles : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    ASSERT_TRUE(out_.Ready()) << Narrow(folder_);
  }

  // Pixels: seeded noise for the lossless formats (every byte value, few runs), a smooth ramp
  // for JPEG, whose error on noise says nothing.
  void Fill(QuivoImage image, const Case& c, bool lossy, uint32_t seed) {
    if (c.blank) return;
    const std::vector<uint8_t> noise = testing_support::RandomImage(c.width * 3, c.height, seed);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        uint32_t rgb = 0;
        if (lossy) {
          const uint32_t r = 255u * x / (c.width - 1), g = 255u * y / (c.height - 1);
          rgb = (r << 16) | (g << 8) | ((r + g) / 2);
        } else {
          const uint8_t* n = &noise[(static_cast<size_t>(y) * c.width + x) * 3];
          rgb = c.channels == 1 ? n[0] * 0x010101u : (n[0] << 16) | (n[1] << 8) | n[2];
        }
        ASSERT_EQ(q().QuivoSim_SetImagePixel(image, x, y, rgb), 1);
      }
  }

  // The pixels as the library holds them, three bytes each, rows from the top.
  std::string Reference(QuivoImage image, const Case& c) {
    std::string rgb;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int p = q().QuivoSim_ImagePixel(image, x, y);
        rgb += static_cast<char>(p >> 16);
        rgb += static_cast<char>(p >> 8);
        rgb += static_cast<char>(p);
      }
    return rgb;
  }

  bool WriteNative(const std::wstring& name, const std::string& bytes) {
    std::ofstream out(platform::ToNativePath(folder_ + L"\\" + name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
  }

  testing_support::OutputFolder out_{L"QUIVO_FILES_DIR"};
  const std::wstring folder_ = out_.AppPath();
};

TEST_F(SavedFiles, EveryFormatIsWrittenWithItsSizeAndResolution) {
  std::string manifest;
  uint32_t seed = 1;
  for (const Format& f : kFormats) {
    for (const Case& c : kCases) {
      const std::wstring name = std::wstring(c.name) + L"." + f.extension;
      SCOPED_TRACE(Narrow(name));
      const QuivoImage image = q().QuivoGlobal_CreateImage(c.width, c.height, c.channels);
      ASSERT_NE(image, 0u);
      Fill(image, c, f.lossy, seed++);
      if (c.xdpi) {
        ASSERT_EQ(q().QuivoImage_SetXDPI(image, c.xdpi), 1);
        ASSERT_EQ(q().QuivoImage_SetYDPI(image, c.ydpi), 1);
      }
      const std::wstring path = folder_ + L"\\" + name;
      ASSERT_NE(q().QuivoImage_Save(image, path.c_str(), 0), 0);

      QuivoSimSavedFile saved{};
      ASSERT_EQ(q().QuivoSim_SavedFile(path.c_str(), &saved), 1);
      EXPECT_EQ(saved.format, f.code);
      EXPECT_EQ(saved.image.width, c.width);
      EXPECT_EQ(saved.image.height, c.height);
      EXPECT_EQ(saved.image.channels, c.channels);
      EXPECT_EQ(saved.image.xdpi, c.xdpi);
      EXPECT_EQ(saved.image.ydpi, c.ydpi);
      std::error_code ec;
      EXPECT_EQ(std::filesystem::file_size(platform::ToNativePath(path), ec), saved.bytes);

      ASSERT_TRUE(WriteNative(name + L".rgb", Reference(image, c)));
      q().QuivoImage_Release(image);
      // name format width height channels xdpi ydpi, one file a line.
      manifest += Narrow(name) + " " + Narrow(f.extension) + " " + std::to_string(c.width) + " " +
                  std::to_string(c.height) + " " + std::to_string(c.channels) + " " + std::to_string(c.xdpi) + " " +
                  std::to_string(c.ydpi) + "\n";
    }
  }
  ASSERT_TRUE(WriteNative(L"manifest.txt", manifest));
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
}

}  // namespace
