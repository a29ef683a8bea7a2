#include "frames.h"

#include <algorithm>

namespace quivo {
namespace {

void Fill(platform::RgbFrame& f, Box b, Rgb c) {
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, f.width);
  b.y1 = std::min(b.y1, f.height);
  if (b.Empty()) return;
  for (int y = b.y0; y < b.y1; ++y) {
    uint8_t* p = f.rgb.data() + (static_cast<size_t>(y) * f.width + b.x0) * 3u;
    for (int x = b.x0; x < b.x1; ++x, p += 3) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

// Length of each text line in percent of the text width; 0 leaves a gap between paragraphs.
constexpr int kLinePercent[] = {55, 0, 100, 97, 100, 94, 68, 0, 100, 92, 100, 99, 81, 0, 100, 96, 43};
constexpr int kLinePattern = sizeof kLinePercent / sizeof kLinePercent[0];

// Words by their number of letters, so that any rest of a line can be filled exactly.
constexpr const wchar_t* kWords[][4] = {
    {L"a", L"I", L"a", L"I"},
    {L"of", L"to", L"in", L"by"},
    {L"the", L"and", L"for", L"new"},
    {L"page", L"desk", L"card", L"form"},
    {L"paper", L"light", L"stamp", L"table"},
    {L"camera", L"folder", L"record", L"letter"},
    {L"capture", L"station", L"printed", L"archive"},
    {L"document", L"contract", L"customer", L"approval"},
    {L"statement", L"signature", L"condition", L"reference"},
    {L"identified", L"registered", L"department", L"additional"},
};
constexpr int kLongestWord = 10;

}  // namespace

PageLayout LayoutPage(int width, int height) {
  PageLayout l{};
  // A portrait page (about 1 : 1.41) of 84 % of the frame's height, narrower when the frame is.
  const int64_t ph = static_cast<int64_t>(height) * 84 / 100;
  int64_t pw = ph * 100 / 141;
  pw = std::min<int64_t>(pw, static_cast<int64_t>(width) * 80 / 100);
  if (ph < 10 || pw < 10) return l;
  const int pageW = static_cast<int>(pw), pageH = static_cast<int>(ph);
  l.page = {(width - pageW) / 2, (height - pageH) / 2, 0, 0};
  l.page.x1 = l.page.x0 + pageW;
  l.page.y1 = l.page.y0 + pageH;

  const int margin = std::max(1, pageW / 10);
  const int lineH = std::max(1, pageH / 40);
  const int blockH = std::max(1, pageH / 25);
  const int blockW = std::max(1, (pageW - 2 * margin) / (2 * kBlockCount - 1));
  l.firstBlock = {l.page.x0 + margin, l.page.y1 - margin - blockH, 0, 0};
  l.firstBlock.x1 = l.firstBlock.x0 + blockW;
  l.firstBlock.y1 = l.firstBlock.y0 + blockH;

  l.firstLine = {l.page.x0 + margin, l.page.y0 + margin, l.page.x1 - margin, l.page.y0 + margin + lineH};
  const int textBottom = l.firstBlock.y0 - 2 * lineH;
  l.lineCount = std::max(0, (textBottom - l.firstLine.y0 + lineH) / (2 * lineH));
  return l;
}

int LitBlock(uint64_t elapsedMs) { return static_cast<int>((elapsedMs / 1000u) % kBlockCount); }

int LinePercent(int page, int line) {
  // Each page starts five lines further into the pattern.
  const int64_t i = (static_cast<int64_t>(page) * 5 + line) % kLinePattern;
  return kLinePercent[i < 0 ? i + kLinePattern : i];
}

std::wstring LineText(int page, int line) {
  const int cells = kLineCells * LinePercent(page, line) / 100;
  // Each line draws its words from a sequence of its own.
  uint32_t state = static_cast<uint32_t>(page) * 2654435761u ^ static_cast<uint32_t>(line) * 40503u ^ 0x5bd1e995u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
  };
  std::wstring text;
  for (int rest = cells; rest > 0;) {
    // The last word fills the rest exactly; before it, a word leaves room for a space and more.
    const int letters = rest <= kLongestWord ? rest : 2 + static_cast<int>(next() % 8u);
    text += kWords[letters - 1][next() % 4u];
    rest -= letters;
    if (rest > 0) {
      text += L' ';
      --rest;
    }
  }
  return text;
}

std::wstring PageText(int page, int width, int height) {
  std::wstring text;
  const PageLayout l = LayoutPage(width, height);
  if (l.page.Empty()) return text;
  for (int i = 0; i < l.lineCount; ++i) text += LineText(page, i) + L'\n';
  return text;
}

platform::RgbFrame RenderPage(int width, int height, uint64_t elapsedMs, int page) {
  platform::RgbFrame f = platform::RgbFrame::Blank(width, height);
  if (!f.Valid()) return f;
  Fill(f, {0, 0, width, height}, kDeskColor);
  const PageLayout l = LayoutPage(width, height);
  if (l.page.Empty()) return f;
  Fill(f, l.page, kPaperColor);

  const int lineH = l.firstLine.y1 - l.firstLine.y0;
  const int textW = l.firstLine.x1 - l.firstLine.x0;
  for (int i = 0; i < l.lineCount; ++i) {
    const int percent = LinePercent(page, i);
    Box line = l.firstLine;
    line.y0 += 2 * lineH * i;
    line.y1 += 2 * lineH * i;
    const int lineW = textW * percent / 100;
    const std::wstring words = LineText(page, i);
    const int cells = static_cast<int>(words.size());
    // Each word a bar over its letters' cells; the spaces stay paper.
    for (int c = 0; c < cells;) {
      if (words[static_cast<size_t>(c)] == L' ') {
        ++c;
        continue;
      }
      int end = c;
      while (end < cells && words[static_cast<size_t>(end)] != L' ') ++end;
      Box word = line;
      word.x0 = line.x0 + lineW * c / cells;
      word.x1 = line.x0 + lineW * end / cells;
      Fill(f, word, kInkColor);
      c = end;
    }
  }

  const int blockW = l.firstBlock.x1 - l.firstBlock.x0;
  const int lit = LitBlock(elapsedMs);
  for (int i = 0; i < kBlockCount; ++i) {
    Box b = l.firstBlock;
    b.x0 += 2 * blockW * i;
    b.x1 += 2 * blockW * i;
    Fill(f, b, i == lit ? kLitBlockColor : kBlockColor);
  }
  return f;
}

platform::RgbFrame RenderPreview(int width, int height, uint64_t elapsedMs, int page) {
  int w = 0, h = 0;
  PreviewSize(width, height, w, h);
  return RenderPage(w, h, elapsedMs, page);
}

void PreviewSize(int width, int height, int& previewWidth, int& previewHeight) {
  constexpr int64_t kPreviewWidth = 640, kPreviewHeight = 480;
  int64_t w = width, h = height;
  if (w > kPreviewWidth || h > kPreviewHeight) {
    // The smaller of the two scales, each side at least one pixel.
    if (w * kPreviewHeight > h * kPreviewWidth) {
      h = std::max<int64_t>(1, h * kPreviewWidth / w);
      w = kPreviewWidth;
    } else {
      w = std::max<int64_t>(1, w * kPreviewHeight / h);
      h = kPreviewHeight;
    }
  }
  previewWidth = static_cast<int>(w);
  previewHeight = static_cast<int>(h);
}

namespace {

// A column about as tall for its width as the strip's host, so that it fills the host's height.
constexpr int kStripWidth = 120, kStripHeight = 400;
constexpr int kSlotHeight = kStripHeight / kStripSlots;

// Copies a picture into the frame with its top-left corner at (x0, y0), clipped to the frame.
void Blit(platform::RgbFrame& f, const platform::RgbFrame& picture, int x0, int y0) {
  for (int y = std::max(0, -y0); y < picture.height && y0 + y < f.height; ++y) {
    const int from = std::max(0, -x0), to = std::min(picture.width, f.width - x0);
    if (from >= to) return;
    std::copy_n(picture.rgb.data() + (static_cast<size_t>(y) * picture.width + from) * 3u,
                static_cast<size_t>(to - from) * 3u,
                f.rgb.data() + (static_cast<size_t>(y0 + y) * f.width + x0 + from) * 3u);
  }
}

}  // namespace

Box StripSlotInside(int slot) {
  const int y0 = slot * kSlotHeight + 6, y1 = (slot + 1) * kSlotHeight - 6;
  return {10, y0 + 2, kStripWidth - 10, y1 - 2};
}

platform::RgbFrame RenderStrip(const std::vector<std::shared_ptr<const platform::RgbFrame>>& pictures) {
  platform::RgbFrame f = platform::RgbFrame::Blank(kStripWidth, kStripHeight);
  Fill(f, {0, 0, kStripWidth, kStripHeight}, kStripColor);
  for (int i = 0; i < kStripSlots; ++i) {
    const Box in = StripSlotInside(i);
    Fill(f, {in.x0 - 2, in.y0 - 2, in.x1 + 2, in.y0}, kSlotColor);
    Fill(f, {in.x0 - 2, in.y1, in.x1 + 2, in.y1 + 2}, kSlotColor);
    Fill(f, {in.x0 - 2, in.y0 - 2, in.x0, in.y1 + 2}, kSlotColor);
    Fill(f, {in.x1, in.y0 - 2, in.x1 + 2, in.y1 + 2}, kSlotColor);
    if (static_cast<size_t>(i) >= pictures.size()) continue;
    const platform::RgbFrame* picture = pictures[pictures.size() - 1 - static_cast<size_t>(i)].get();
    if (!picture || !picture->Valid()) {
      Fill(f, in, kCardColor);
      continue;
    }
    Blit(f, *picture, in.x0 + (in.x1 - in.x0 - picture->width) / 2, in.y0 + (in.y1 - in.y0 - picture->height) / 2);
  }
  return f;
}

platform::RgbFrame RenderEmptyStrip() { return RenderStrip({}); }

}  // namespace quivo
