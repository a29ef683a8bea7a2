#include "vistrel/app_paths.h"

#include "vistrel/folder_utils.h"

namespace vistrel {
namespace {
constexpr std::size_t kMaxCfgFilePath = 259;
constexpr std::size_t kMaxModulePathForConfig = 255;
}  // namespace

std::wstring CaptureFolderPath(const std::wstring& appDataFolder) {
  if (appDataFolder.empty()) return std::wstring();
  std::wstring path = appDataFolder + L"\\QuivoDllDemoImg";
  return path.size() <= kMaxFolderPath ? path : std::wstring();
}

std::wstring CfgFilePath(const std::wstring& modulePath) {
  std::size_t cut = modulePath.rfind(L'\\');
  if (cut == std::wstring::npos) return std::wstring();
  std::wstring path = modulePath.substr(0, cut + 1) + L"QuivoCfg.ini";
  return path.size() <= kMaxCfgFilePath ? path : std::wstring();
}

std::wstring ConfigFilePath(const std::wstring& modulePath) {
  if (modulePath.size() > kMaxModulePathForConfig) return std::wstring();
  std::size_t cut = modulePath.rfind(L'\\');
  if (cut == std::wstring::npos) return L"C:\\Windows\\quivoconfig.ini";
  return modulePath.substr(0, cut) + L"\\quivoconfig.ini";
}

}  // namespace vistrel
