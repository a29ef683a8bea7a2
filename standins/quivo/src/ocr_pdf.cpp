#include "ocr_pdf.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "image_file.h"

namespace quivo {
namespace {

// Objects: 1 the catalog, 2 the page tree, 3 the font, then three per page: the page, its
// content stream and its picture.
constexpr int kCatalog = 1, kPageTree = 2, kFont = 3, kFirstPageObject = 4, kObjectsPerPage = 3;

class PdfWriter {
 public:
  explicit PdfWriter(std::vector<uint8_t>& out) : out_(out) { out_.clear(); }

  void Put(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void Put(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Begin(int object) {
    if (offsets_.size() <= static_cast<size_t>(object)) offsets_.resize(static_cast<size_t>(object) + 1, 0);
    offsets_[static_cast<size_t>(object)] = out_.size();
    Put(std::to_string(object) + " 0 obj\n");
  }
  void End() { Put("\nendobj\n"); }
  void Stream(int object, const std::string& dictionary, const std::vector<uint8_t>& bytes) {
    Begin(object);
    Put("<< " + dictionary + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n");
    Put(bytes);
    Put("\nendstream");
    End();
  }
  // The cross-reference table of every object 1..n written, and the trailer.
  void Finish() {
    const size_t xref = out_.size();
    const size_t count = offsets_.size();  // object 0 is the free list's head
    Put("xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n");
    char entry[24];
    for (size_t i = 1; i < count; ++i) {
      std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets_[i]));
      Put(entry);
    }
    Put("trailer\n<< /Size " + std::to_string(count) + " /Root " + std::to_string(kCatalog) + " 0 R >>\n");
    Put("startxref\n" + std::to_string(xref) + "\n%%EOF\n");
  }

 private:
  std::vector<uint8_t>& out_;
  std::vector<size_t> offsets_;
};

// A PDF number with two decimals, never in exponent form.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// A literal string of Windows-1252 bytes; what that encoding lacks becomes '?'.
std::string Literal(const std::wstring& text) {
  std::string s = "(";
  for (wchar_t c : text) {
    const uint32_t u = static_cast<uint32_t>(c);
    char b = '?';
    if ((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF)) b = static_cast<char>(u);
    if (b == '(' || b == ')' || b == '\\') s += '\\';
    s += b;
  }
  return s + ")";
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find(L'\n', from);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// The page's drawing: the picture over the whole page, then each line of text, invisible (render
// mode 3), from the top down, at a size that keeps the lines apart and inside the page.
std::string ContentOf(const OcrPage& page, double w, double h) {
  std::string c = "q " + Num(w) + " 0 0 " + Num(h) + " 0 0 cm /Im1 Do Q\n";
  const std::vector<std::wstring> lines = Lines(page.text);
  if (lines.empty()) return c;
  size_t longest = 1;
  for (const std::wstring& l : lines) longest = std::max(longest, l.size());
  // Helvetica's letters average about half the size in width.
  const double size = std::max(1.0, std::min({12.0, w * 0.9 / (0.55 * static_cast<double>(longest)),
                                              h * 0.9 / (1.25 * static_cast<double>(lines.size() + 1))}));
  const double step = std::min(h * 0.9 / static_cast<double>(lines.size() + 1), size * 2.0);
  c += "BT 3 Tr /F1 " + Num(size) + " Tf\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const double y = h - step * static_cast<double>(i + 1);
    c += "1 0 0 1 " + Num(w * 0.05) + " " + Num(y) + " Tm " + Literal(lines[i]) + " Tj\n";
  }
  return c + "ET\n";
}

}  // namespace

bool WriteOcrPdf(const std::vector<OcrPage>& pages, std::vector<uint8_t>& out) {
  if (pages.empty()) return false;
  try {
    PdfWriter pdf(out);
    pdf.Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    pdf.Begin(kCatalog);
    pdf.Put("<< /Type /Catalog /Pages " + std::to_string(kPageTree) + " 0 R >>");
    pdf.End();
    pdf.Begin(kPageTree);
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i)
      kids += std::to_string(kFirstPageObject + kObjectsPerPage * static_cast<int>(i)) + " 0 R ";
    pdf.Put("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    pdf.End();
    pdf.Begin(kFont);
    pdf.Put("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.End();

    for (size_t i = 0; i < pages.size(); ++i) {
      const OcrPage& page = pages[i];
      if (!page.picture) return false;
      const int object = kFirstPageObject + kObjectsPerPage * static_cast<int>(i);
      const double xdpi = page.dpi.x > 0 ? page.dpi.x : kOcrDefaultDpi;
      const double ydpi = page.dpi.y > 0 ? page.dpi.y : kOcrDefaultDpi;
      const double w = page.picture->width * 72.0 / xdpi, h = page.picture->height * 72.0 / ydpi;

      pdf.Begin(object);
      pdf.Put("<< /Type /Page /Parent " + std::to_string(kPageTree) + " 0 R /MediaBox [0 0 " + Num(w) + " " +
              Num(h) + "] /Resources << /Font << /F1 " + std::to_string(kFont) + " 0 R >> /XObject << /Im1 " +
              std::to_string(object + 2) + " 0 R >> >> /Contents " + std::to_string(object + 1) + " 0 R >>");
      pdf.End();
      const std::string content = ContentOf(page, w, h);
      pdf.Stream(object + 1, "", std::vector<uint8_t>(content.begin(), content.end()));
      // The picture as the JPEG the library saves (always three components).
      std::vector<uint8_t> jpeg;
      if (!EncodeJpg(*page.picture, page.dpi, jpeg)) return false;
      pdf.Stream(object + 2,
                 "/Type /XObject /Subtype /Image /Width " + std::to_string(page.picture->width) + " /Height " +
                     std::to_string(page.picture->height) +
                     " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                 jpeg);
    }
    pdf.Finish();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace quivo
