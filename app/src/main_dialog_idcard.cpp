// Reading a second-generation ID card through the camera SDK into the eight card edits, its photo
// into D:\IdCardPhoto.bmp.
#include <string>

#include "vistrel/main_dialog.h"

namespace vistrel {
namespace {

constexpr wchar_t kReadFailed[] = L"二代证读取失败";
constexpr wchar_t kReadFailedCaption[] = L"提示";
constexpr wchar_t kPassNumber[] = L"通行证号:";
constexpr wchar_t kVisaCount[] = L"签证次数:";
constexpr wchar_t kMsgCaption[] = L"Msg";
constexpr wchar_t kPhotoFile[] = L"D:\\IdCardPhoto.bmp";
constexpr int kPhotoKind = 1;

// A field of the card read last: the SDK's copy is given back at once; none reads as empty.
std::wstring CardField(int field) {
  wchar_t* text = QuivoGlobal_GetIdCardData(field);
  std::wstring copy = text ? text : L"";
  QuivoGlobal_DestroyString(text);
  return copy;
}

}  // namespace

void CquivoDllDemoDlg::OnBnClickedReadIdCard() {
  for (std::wstring* s : {&m_strIdName, &m_strIdSex, &m_strIdNation, &m_strIdBirth, &m_strIdAddress, &m_strIdNumber,
                          &m_strIdAuthority, &m_strIdValidity})
    s->clear();
  UpdateData(false);  // 1
  if (!QuivoGlobal_ReadIdCard()) {  // 2
    MessageBox(kReadFailed, kReadFailedCaption);
    return;
  }
  m_strIdName = CardField(1);  // 3
  m_strIdSex = CardField(2);
  m_strIdNation = CardField(3);
  m_strIdBirth = CardField(4);
  m_strIdBirth += CardField(5);
  m_strIdBirth += CardField(6);
  m_strIdAddress = CardField(7);
  m_strIdNumber = CardField(8);
  m_strIdAuthority = CardField(9);
  m_strIdValidity = CardField(10);
  m_strIdValidity += CardField(11);
  m_strIdValidity += CardField(12);
  m_strIdValidity += L"-";
  m_strIdValidity += CardField(13);
  m_strIdValidity += CardField(14);
  m_strIdValidity += CardField(15);
  // 4: a card without a photo saves nothing; a failed save is not reported.
  if (const QuivoImage photo = QuivoGlobal_GetIdCardImage(kPhotoKind)) {
    QuivoImage_Save(photo, kPhotoFile, 0);
    QuivoImage_Release(photo);
  }
  std::wstring pass = kPassNumber;  // 5
  pass += CardField(17);
  pass += kVisaCount;
  pass += CardField(18);
  MessageBox(pass, kMsgCaption);
  UpdateData(false);  // 6
}

}  // namespace vistrel
