// The OCR result's PDF file as its layout reads: every object where the cross-reference table says,
// one page object per picture, and text in the font's single-byte encoding with its escapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ocr_pdf.h"

namespace {

std::shared_ptr<const quivo::Picture> Grey(int w, int h) {
  auto p = std::make_shared<quivo::Picture>();
  EXPECT_TRUE(quivo::MakePicture(w, h, 1, 128, *p));
  return p;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(OcrPdf, TheCrossReferenceTablePointsAtEveryObject) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(quivo::WriteOcrPdf({{Grey(40, 30), {100, 100}, L"one\ntwo"}, {Grey(30, 40), {}, L""}}, bytes));
  const std::string pdf(bytes.begin(), bytes.end());
  ASSERT_EQ(pdf.rfind("%PDF-1.", 0), 0u);
  ASSERT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  const size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  const size_t xref = std::strtoull(pdf.c_str() + startxref + 10, nullptr, 10);
  ASSERT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
  const size_t count = std::strtoull(pdf.c_str() + xref + 7, nullptr, 10);
  // The catalog, the page tree, the font and three objects per page, after the free head.
  ASSERT_EQ(count, 1u + 3u + 2u * 3u);
  const size_t table = pdf.find('\n', xref + 5) + 1;
  EXPECT_EQ(pdf.compare(table, 20, "0000000000 65535 f \n"), 0);
  for (size_t i = 1; i < count; ++i) {
    const std::string entry = pdf.substr(table + 20 * i, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n") << i;
    const size_t offset = std::strtoull(entry.c_str(), nullptr, 10);
    EXPECT_EQ(pdf.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
  EXPECT_NE(pdf.find("trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R >>"), std::string::npos);
  EXPECT_EQ(Count(pdf, "/Type /Page "), 2u);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  // 40 x 30 pixels at 100 DPI: 28.8 x 21.6 points; without a resolution 200 DPI is taken.
  EXPECT_NE(pdf.find("/MediaBox [0 0 28.80 21.60]"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 10.80 14.40]"), std::string::npos);
  EXPECT_EQ(Count(pdf, "/Filter /DCTDecode"), 2u);
  EXPECT_EQ(Count(pdf, " Tj\n"), 2u);  // the second page has no text
}

TEST(OcrPdf, TextIsEscapedAndKeptToTheFontsEncoding) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(quivo::WriteOcrPdf({{Grey(8, 8), {}, L"a(b)c\\d \u00e9\u4e2d"}}, bytes));
  const std::string pdf(bytes.begin(), bytes.end());
  EXPECT_NE(pdf.find("(a\\(b\\)c\\\\d \xE9?) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("/Encoding /WinAnsiEncoding"), std::string::npos);
  EXPECT_FALSE(quivo::WriteOcrPdf({}, bytes));
}

}  // namespace
