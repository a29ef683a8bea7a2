// The PDF file of an OCR result: one page per recognised picture, the picture filling the page at
// its resolution and the recognised text laid over it as invisible text, so a reader shows the
// picture and finds, selects and extracts the words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image.h"

namespace quivo {

struct OcrPage {
  std::shared_ptr<const Picture> picture;
  Dpi dpi;
  std::wstring text;  // lines ended or separated by '\n'
};

// The resolution a page is laid out at when its picture has none.
constexpr int kOcrDefaultDpi = 200;

// Replaces out with the whole file; false for no pages, a picture the JPEG encoder cannot hold or
// no memory.  Characters outside the font's Windows-1252 encoding are written as '?'.
bool WriteOcrPdf(const std::vector<OcrPage>& pages, std::vector<uint8_t>& out);

}  // namespace quivo
