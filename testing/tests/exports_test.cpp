// Every deliverable DLL exports exactly its documented names, undecorated, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/module.h"
#include "testing/exports.h"

namespace {

struct Library {
  const char* baseName;
  std::vector<std::string> exports;  // in any order
};

const Library kLibraries[] = {
    {"Dactalg",
     {"FP_Begin", "FP_Compress", "FP_Decompress", "FP_End", "FP_FeatureExtract", "FP_FeatureMatch",
      "FP_GenFeatureFromEmpty1", "FP_GenFeatureFromEmpty2", "FP_GetQualityScore", "FP_GetVersion",
      "FP_ImageMatch"}},
    {"QuivoDll",
     {"QuivoDevice_CreateVideo", "QuivoDevice_GetCameraControl", "QuivoDevice_GetFriendlyName",
      "QuivoDevice_GetQuivoType", "QuivoDevice_GetResolutionCountEx", "QuivoDevice_GetResolutionHeightEx",
      "QuivoDevice_GetResolutionWidthEx", "QuivoDevice_GetSubtype", "QuivoDevice_GetVideoProcAmp",
      "QuivoDevice_Release", "QuivoDevice_SetCameraControl", "QuivoDevice_SetVideoProcAmp",
      "QuivoDevice_ShowProperty", "QuivoFont_Release", "QuivoGlobal_CreatVideoCap",
      "QuivoGlobal_CreateDevice", "QuivoGlobal_CreateImage", "QuivoGlobal_CreateRect",
      "QuivoGlobal_CreateThumbnail", "QuivoGlobal_CreateTypeface", "QuivoGlobal_CreateView", "QuivoGlobal_DeinitDevs",
      "QuivoGlobal_DestroyString", "QuivoGlobal_DestroyVideoCap", "QuivoGlobal_DiscernBarcode",
      "QuivoGlobal_GetBarcodeCount", "QuivoGlobal_GetBarcodeData", "QuivoGlobal_InitDevs",
      "QuivoGlobal_StopOcrDiscern", "QuivoGlobal_VideoCapAddVideoSrc", "QuivoGlobal_VideoCapGetAudioDevNum",
      "QuivoGlobal_VideoCapPreCap", "QuivoGlobal_VideoCapStart", "QuivoGlobal_VideoCapStop",
      "QuivoImageList_Release", "QuivoImage_Blend",
      "QuivoImage_GetHeight", "QuivoImage_GetWidth", "QuivoImage_GetXDPI", "QuivoImage_GetYDPI",
      "QuivoImage_Release", "QuivoImage_Resize", "QuivoImage_Save", "QuivoImage_SetXDPI",
      "QuivoImage_SetYDPI", "QuivoMemory_Release", "QuivoRect_Release", "QuivoSim_AddResolution",
      "QuivoSim_AdvanceClock", "QuivoSim_AttachCamera", "QuivoSim_CallCount", "QuivoSim_CameraAt",
      "QuivoSim_CameraCount", "QuivoSim_CaptureEffects", "QuivoSim_ChangePage", "QuivoSim_ClearCalls",
      "QuivoSim_ClearCameras", "QuivoSim_DefineCamera", "QuivoSim_FailNext", "QuivoSim_GetCall",
      "QuivoSim_GetProperty", "QuivoSim_HasNativeWindow", "QuivoSim_HostOf", "QuivoSim_ImageInfo",
      "QuivoSim_ImagePixel", "QuivoSim_IsWorkerThread", "QuivoSim_LastPropertyPageOwner",
      "QuivoSim_LiveHandles", "QuivoSim_LiveStrings", "QuivoSim_MarkView", "QuivoSim_MotionEnabled",
      "QuivoSim_PropertyPagesShown", "QuivoSim_RaiseMotion", "QuivoSim_RaiseViewEvent", "QuivoSim_RecordedFile",
      "QuivoSim_RemoveCamera", "QuivoSim_Reset", "QuivoSim_SavedFile", "QuivoSim_ScriptBarcode",
      "QuivoSim_SetAudioDevices", "QuivoSim_SetCameraDpi", "QuivoSim_SetImagePixel", "QuivoSim_SetProperty",
      "QuivoSim_SetViewEventThread", "QuivoSim_ThumbnailCount", "QuivoSim_ThumbnailFile",
      "QuivoSim_ThumbnailLanguage", "QuivoSim_ThumbnailMenuItem", "QuivoSim_UseVirtualClock",
      "QuivoSim_VideoOverlay", "QuivoSim_VideoProcessing", "QuivoSim_VideoSmooth", "QuivoSim_VideoSubtype", "QuivoSim_ViewFrameSize",
      "QuivoSim_ViewFrames", "QuivoSim_ViewMark", "QuivoSim_ViewPixel", "QuivoSim_ViewText",
      "QuivoSim_ViewTextColor", "QuivoSim_ViewVideo", "QuivoSim_WaitWorkerIdle", "QuivoThumbnail_Add",
      "QuivoThumbnail_Release", "QuivoThumbnail_SetLanguage", "QuivoThumbnail_SetMenuItem",
      "QuivoVideo_CreateImage", "QuivoVideo_DisableAdaptiveThreshold", "QuivoVideo_DisableAddText",
      "QuivoVideo_DisableDate", "QuivoVideo_DisableDelBkColor",
      "QuivoVideo_DisableDeskew", "QuivoVideo_DisableGray", "QuivoVideo_DisableMoveDetec",
      "QuivoVideo_DisableSmooth", "QuivoVideo_EnableAdaptiveThreshold", "QuivoVideo_EnableAddText",
      "QuivoVideo_EnableDate", "QuivoVideo_EnableDelBkColor",
      "QuivoVideo_EnableDeskew", "QuivoVideo_EnableGray", "QuivoVideo_EnableMoveDetec",
      "QuivoVideo_EnableSmooth", "QuivoVideo_Flip", "QuivoVideo_GetDevice", "QuivoVideo_GetHeight",
      "QuivoVideo_GetWidth", "QuivoVideo_Mirror", "QuivoVideo_Release", "QuivoVideo_RotateLeft",
      "QuivoVideo_RotateRight", "QuivoView_PlayCaptureEffect", "QuivoView_Release", "QuivoView_SelectVideo",
      "QuivoView_SetSelectedRect", "QuivoView_SetState", "QuivoView_SetText",
      // OCR and the ID-card reader
      "QuivoGlobal_CreateImageFromFile", "QuivoGlobal_CreateImageList", "QuivoGlobal_DiscernOcr",
      "QuivoGlobal_DiscernOcrList", "QuivoGlobal_GetIdCardData", "QuivoGlobal_GetIdCardFingerprint",
      "QuivoGlobal_GetIdCardImage", "QuivoGlobal_ReadIdCard", "QuivoGlobal_SaveOcr", "QuivoGlobal_WaitOcrDiscern",
      "QuivoImageList_Add", "QuivoSim_FailOcrListAt", "QuivoSim_LayIdCard", "QuivoSim_OcrRunning",
      "QuivoSim_ScriptOcrText", "QuivoSim_SetIdCardField", "QuivoSim_SetIdCardFingerprint", "QuivoSim_SetIdCardPhoto",
      "QuivoSim_SetOcrPace", "QuivoSim_StepOcr", "QuivoSim_WaitOcrIdle"}},
    {"Stripex",
     {"getData", "getDukptData", "getDukpt_HSMData", "getPlainData", "getVersion", "redLedOff", "redLedOn",
      "setLock", "setMaxSpeed", "setOutputOff", "setOutputOn", "setUnLock", "setWorkMode", "turnBeepOff",
      "turnBeepOn", "write3DESKey", "writeDUKPTKey"}},
    {"TQ415_DLL",
     {"TQ415_15693ChooseCard", "TQ415_15693GetMessage", "TQ415_15693GetUid", "TQ415_15693LockAFI", "TQ415_15693LockBlock", "TQ415_15693LockDSFID", "TQ415_15693ReadData", "TQ415_15693ReadSafeBit", "TQ415_15693WriteAFI", "TQ415_15693WriteDSFID", "TQ415_15693WriteData", "TQ415_2ndCardCode", "TQ415_2ndCardHalt", "TQ415_2ndCardUid", "TQ415_AT24CXXRead", "TQ415_AT24CXXWrite", "TQ415_AT45DB041Read", "TQ415_AT45DB041Reset", "TQ415_AT45DB041Write", "TQ415_AT88SC102DisableEC2", "TQ415_AT88SC102Read", "TQ415_AT88SC102Reset", "TQ415_AT88SC102Security1Erasure", "TQ415_AT88SC102Security2ErasureApp1", "TQ415_AT88SC102Security2ErasureApp2", "TQ415_AT88SC102SetMode", "TQ415_AT88SC102VerifyPWD", "TQ415_AT88SC102Write", "TQ415_AT88SC102WritePWD", "TQ415_AT88SC1604Erasure", "TQ415_AT88SC1604Personalization", "TQ415_AT88SC1604Read", "TQ415_AT88SC1604Reset", "TQ415_AT88SC1604VerifyPWD", "TQ415_AT88SC1604Write", "TQ415_AT88SC1604WritePWD", "TQ415_AT88SC1608InitAuth", "TQ415_AT88SC1608Read", "TQ415_AT88SC1608ReadFUSE", "TQ415_AT88SC1608Reset", "TQ415_AT88SC1608VerifyAuth", "TQ415_AT88SC1608VerifyPWD", "TQ415_AT88SC1608Write", "TQ415_AT88SC1608WriteFUSE", "TQ415_AT88SC1608WritePWD", "TQ415_AutoTestICCard", "TQ415_CPUT0APDU", "TQ415_CPUT1APDU", "TQ415_CloseRU", "TQ415_CpuCardColdReset", "TQ415_CpuCardPowerOff", "TQ415_CpuCardWarmReset", "TQ415_IcCardPowerOff", "TQ415_IcCardPowerOn", "TQ415_Led1Control", "TQ415_Led2Control", "TQ415_OpenRU", "TQ415_Reset", "TQ415_S50Decrement", "TQ415_S50DetectCard", "TQ415_S50GetCardID", "TQ415_S50Halt", "TQ415_S50Increment", "TQ415_S50InitValue", "TQ415_S50LoadSecKey", "TQ415_S50ReadBlock", "TQ415_S50WriteBlock", "TQ415_S70Decrement", "TQ415_S70DetectCard", "TQ415_S70GetCardID", "TQ415_S70Halt", "TQ415_S70Increment", "TQ415_S70InitValue", "TQ415_S70LoadSecKey", "TQ415_S70ReadBlock", "TQ415_S70WriteBlock", "TQ415_SLE4442ChangePWD", "TQ415_SLE4442Read", "TQ415_SLE4442ReadProtectBit", "TQ415_SLE4442ReadSafety", "TQ415_SLE4442Reset", "TQ415_SLE4442VerifyPWD", "TQ415_SLE4442Write", "TQ415_SLE4442WriteProtectBit", "TQ415_SimCardPowerOff", "TQ415_SimColdReset", "TQ415_SimSelect", "TQ415_SimT0APDU", "TQ415_SimT1APDU", "TQ415_SimWarmReset", "TQ415_Sle4428ChangePWD", "TQ415_Sle4428Read", "TQ415_Sle4428ReadProtectBit", "TQ415_Sle4428Reset", "TQ415_Sle4428VerifyPWD", "TQ415_Sle4428Write", "TQ415_Sle4428WriteP", "TQ415_TypeA_APDU", "TQ415_TypeA_Activate", "TQ415_TypeA_Deselect", "TQ415_TypeA_Halt", "TQ415_TypeA_PPSRequest", "TQ415_TypeA_ReadATR", "TQ415_TypeB_APDU", "TQ415_TypeB_Activate", "TQ415_TypeB_Deselect", "TQ415_TypeB_Halt", "TQ415_TypeB_PPSRequest", "TQ415_TypeB_ReadATR", "TQ415_ULDetectCard", "TQ415_ULGetCardID", "TQ415_ULHalt", "TQ415_ULReadBlock", "TQ415_ULWriteBlock"}},
    {"qv",
     {"qvCreateImage", "qvReadImage", "qvReleaseImage", "qvSim_FailCreate", "qvSim_Line", "qvSim_LineCount",
      "qvSim_LiveImages", "qvSim_Reset", "qvWriteInfo"}},
    {"ridgel_tirmune2",
     {"DeinitRidgel", "GetRidgelFeature", "GetRidgelFeatureData", "GetRidgelImage", "GetRidgelTemplate",
      "GetRidgelTemplateData", "InitRidgel", "RidgelImageMatch", "RidgelVerify", "StopGetRidgelFeature",
      "StopGetRidgelTemplate"}},
    {"ridgel_tirmune",
     {"DeinitRidgel", "GetRidgelFeature", "GetRidgelFeatureData", "GetRidgelImage", "GetRidgelTemplate",
      "GetRidgelTemplateData", "InitRidgel", "RidgelVerify", "StopGetRidgelFeature", "StopGetRidgelTemplate"}},
    {"DactalgCap",
     {"DactalgCapSim_CallCount", "DactalgCapSim_CaptureThread", "DactalgCapSim_FailNext",
      "DactalgCapSim_HoldCaptures", "DactalgCapSim_IsOpen", "DactalgCapSim_OpenCaptures",
      "DactalgCapSim_PlugIn", "DactalgCapSim_QueueFrame", "DactalgCapSim_Release", "DactalgCapSim_Reset",
      "DactalgCapSim_SetFinger", "DactalgCapSim_SetHoldTimeout", "DactalgCapSim_SetInitResult",
      "DactalgCapSim_Unplug", "DactalgCapSim_WaitCalls", "DactalgCapSim_WaitHeld", "LIVESCAN_BeginCapture",
      "LIVESCAN_Close", "LIVESCAN_EndCapture", "LIVESCAN_GetBright", "LIVESCAN_GetCaptWindow",
      "LIVESCAN_GetChannelCount", "LIVESCAN_GetContrast", "LIVESCAN_GetDesc", "LIVESCAN_GetErrorInfo",
      "LIVESCAN_GetFPBmpData", "LIVESCAN_GetFPRawData", "LIVESCAN_GetMaxImageSize", "LIVESCAN_GetVersion",
      "LIVESCAN_Init", "LIVESCAN_IsSupportSetup", "LIVESCAN_SetBright", "LIVESCAN_SetBufferEmpty",
      "LIVESCAN_SetCaptWindow", "LIVESCAN_SetContrast", "LIVESCAN_Setup"}},
    {"VexolCtrl",
     {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer", "VexolSim_AddImage",
      "VexolSim_Advised", "VexolSim_CallCount", "VexolSim_CancelsDuringBegin", "VexolSim_ClearImages",
      "VexolSim_Delivered", "VexolSim_EventThread", "VexolSim_LiveObjects", "VexolSim_Log", "VexolSim_References",
      "VexolSim_Release", "VexolSim_ReleaseOnCall", "VexolSim_Reset", "VexolSim_SetBeginHold",
      "VexolSim_SetConnectionPoints", "VexolSim_SetData", "VexolSim_SetDelivery", "VexolSim_SetMalformed",
      "VexolSim_SetResult", "VexolSim_SetSimilarity", "VexolSim_SetUnplugged", "VexolSim_WaitCalls",
      "VexolSim_WaitDelivered", "VexolSim_WaitHeld"}},
};

TEST(Exports, EachLibraryExportsExactlyItsNames) {
  static int anchor;
  const auto folder = platform::ModulePathOf(&anchor).parent_path();
  for (const Library& lib : kLibraries) {
    const auto path = folder / platform::SharedLibraryFileName(lib.baseName);
    auto names = testing_support::ReadExportedNames(path);
    ASSERT_TRUE(names.has_value()) << path.string();
    std::vector<std::string> expected = lib.exports;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*names, expected) << lib.baseName;
  }
}

// Hosts of the stripe reader library bind its operations by ordinal as well as by name.
TEST(Exports, StripexOperationsSitAtTheirOrdinals) {
  static int anchor;
  const auto path = platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("Stripex");
  const auto ordinals = testing_support::ReadExportOrdinals(path);
  if (!ordinals) GTEST_SKIP() << "ordinals exist only in the Windows DLL";
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {1, "getVersion"},     {2, "getData"},       {3, "write3DESKey"},      {4, "redLedOn"},
      {5, "redLedOff"},      {6, "turnBeepOn"},    {7, "turnBeepOff"},       {8, "setOutputOn"},
      {9, "setOutputOff"},   {10, "writeDUKPTKey"}, {11, "getDukptData"},    {12, "getDukpt_HSMData"},
      {13, "setWorkMode"},   {14, "setLock"},      {15, "setUnLock"},        {16, "setMaxSpeed"},
      {17, "getPlainData"}};
  EXPECT_EQ(*ordinals, expected);
}

}  // namespace
