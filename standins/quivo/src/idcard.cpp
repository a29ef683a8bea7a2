#include "idcard.h"

#include <iterator>
#include <utility>

#include "sim.h"

namespace quivo {

using platform::MutexLock;

namespace {

constexpr int kPhotoWidth = 102, kPhotoHeight = 126;  // the card's photo
constexpr int kMaxPhotoSide = 4096;
constexpr int kMaxFingerprintBytes = 65536;

void FillBox(Picture& p, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* px = p.Row(y) + static_cast<size_t>(x) * 3u;
      px[0] = r;
      px[1] = g;
      px[2] = b;
    }
}

// A head and shoulders on the light blue of an ID photo.
std::shared_ptr<const Picture> SamplePhoto() {
  auto p = std::make_shared<Picture>();
  if (!MakePicture(kPhotoWidth, kPhotoHeight, 3, 0, *p)) return nullptr;
  FillBox(*p, 0, 0, kPhotoWidth, kPhotoHeight, 168, 204, 236);
  FillBox(*p, 32, 18, 70, 30, 40, 32, 28);    // hair
  FillBox(*p, 34, 30, 68, 74, 232, 196, 170);  // face
  FillBox(*p, 44, 74, 58, 84, 222, 186, 160);  // neck
  FillBox(*p, 14, 84, 88, 126, 46, 58, 92);    // jacket
  return p;
}

}  // namespace

IdCard SampleIdCard() {
  IdCard c;
  const wchar_t* fields[] = {L"林晓文", L"女", L"汉", L"1990", L"05", L"17", L"示例省示例市和平路88号", L"999999199005170000",
                             L"示例市公安局", L"2015", L"03", L"01", L"2035", L"03", L"01"};
  for (size_t i = 0; i < std::size(fields); ++i) c.fields[i] = fields[i];
  c.photo = SamplePhoto();
  return c;
}

IdCardReader& IdCardReader::Instance() {
  static IdCardReader* reader = new IdCardReader;  // never destroyed, like the library's state
  return *reader;
}

IdCardReader::IdCardReader() : onReader_(SampleIdCard()) {}

bool IdCardReader::Read() {
  MutexLock lock(m_);
  if (!onReader_) return false;
  lastRead_ = onReader_;
  return true;
}

std::optional<IdCard> IdCardReader::LastRead() {
  MutexLock lock(m_);
  return lastRead_;
}

void IdCardReader::Reset() {
  IdCard sample = SampleIdCard();
  MutexLock lock(m_);
  onReader_ = std::move(sample);
  lastRead_.reset();
}

void IdCardReader::Lay(bool sample) {
  std::optional<IdCard> card;
  if (sample) card = SampleIdCard();
  MutexLock lock(m_);
  onReader_ = std::move(card);
}

bool IdCardReader::SetField(int field, const wchar_t* text) {
  if (field < 1 || field > kIdCardFields) return false;
  MutexLock lock(m_);
  if (!onReader_) return false;
  auto& f = onReader_->fields[static_cast<size_t>(field - 1)];
  if (text && *text) f = text;
  else f.reset();
  return true;
}

bool IdCardReader::SetPhoto(const uint8_t* rgb, int width, int height) {
  std::shared_ptr<Picture> photo;
  if (rgb) {
    if (width < 1 || height < 1 || width > kMaxPhotoSide || height > kMaxPhotoSide) return false;
    photo = std::make_shared<Picture>();
    if (!MakePicture(width, height, 3, 0, *photo)) return false;
    photo->pixels.assign(rgb, rgb + photo->pixels.size());
  }
  MutexLock lock(m_);
  if (!onReader_) return false;
  onReader_->photo = std::move(photo);
  return true;
}

bool IdCardReader::SetFingerprint(const uint8_t* bytes, int size) {
  if (size < 0 || size > kMaxFingerprintBytes || (size > 0 && !bytes)) return false;
  MutexLock lock(m_);
  if (!onReader_) return false;
  onReader_->fingerprint.assign(bytes, bytes + size);
  return true;
}

// ---- the SDK's calls ----------------------------------------------------------------------------

int Sim::ReadIdCard() {
  if (TakeFault("QuivoGlobal_ReadIdCard")) return 0;
  return IdCardReader::Instance().Read() ? 1 : 0;
}

wchar_t* Sim::IdCardText(int field) {
  if (TakeFault("QuivoGlobal_GetIdCardData") || field < 1 || field > kIdCardFields) return nullptr;
  const std::optional<IdCard> card = IdCardReader::Instance().LastRead();
  if (!card) return nullptr;
  const auto& text = card->fields[static_cast<size_t>(field - 1)];
  if (!text) return nullptr;
  MutexLock lock(m_);
  return HandOut(*text);
}

uint32_t Sim::IdCardPhoto(int kind) {
  if (TakeFault("QuivoGlobal_GetIdCardImage") || kind != 1) return 0;
  const std::optional<IdCard> card = IdCardReader::Instance().LastRead();
  if (!card || !card->photo) return 0;
  Picture copy = *card->photo;
  return AddImage(std::move(copy), Dpi{});
}

uint32_t Sim::IdCardFingerprint() {
  if (TakeFault("QuivoGlobal_GetIdCardFingerprint")) return 0;
  const std::optional<IdCard> card = IdCardReader::Instance().LastRead();
  if (!card || card->fingerprint.empty()) return 0;
  auto memory = std::make_shared<Memory>();
  memory->bytes = card->fingerprint;
  MutexLock lock(m_);
  return table_.Add(Family::kMemory, std::move(memory));
}

}  // namespace quivo
