// Every deliverable DLL exports exactly its documented names, undecorated, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/module.h"
#include "testing/exports.h"

namespace {

struct Library {
  const char* baseName;
  std::vector<std::string> exports;  // sorted
};

const Library kLibraries[] = {
    {"Dactalg",
     {"FP_Begin", "FP_End", "FP_FeatureMatch", "FP_GenFeatureFromEmpty1", "FP_GenFeatureFromEmpty2",
      "FP_GetVersion"}},
    {"QuivoDll",
     {"QuivoDevice_CreateVideo", "QuivoDevice_GetCameraControl", "QuivoDevice_GetFriendlyName",
      "QuivoDevice_GetQuivoType", "QuivoDevice_GetResolutionCountEx", "QuivoDevice_GetResolutionHeightEx",
      "QuivoDevice_GetResolutionWidthEx", "QuivoDevice_GetSubtype", "QuivoDevice_GetVideoProcAmp",
      "QuivoDevice_Release", "QuivoDevice_SetCameraControl", "QuivoDevice_SetVideoProcAmp",
      "QuivoDevice_ShowProperty", "QuivoFont_Release", "QuivoGlobal_CreatVideoCap",
      "QuivoGlobal_CreateDevice", "QuivoGlobal_CreateThumbnail", "QuivoGlobal_CreateView",
      "QuivoGlobal_DeinitDevs", "QuivoGlobal_DestroyString", "QuivoGlobal_DestroyVideoCap",
      "QuivoGlobal_InitDevs", "QuivoGlobal_StopOcrDiscern", "QuivoGlobal_VideoCapStop",
      "QuivoImageList_Release", "QuivoImage_Release", "QuivoMemory_Release", "QuivoRect_Release",
      "QuivoSim_AddResolution", "QuivoSim_AdvanceClock", "QuivoSim_AttachCamera", "QuivoSim_CallCount",
      "QuivoSim_CameraAt", "QuivoSim_CameraCount", "QuivoSim_ClearCalls", "QuivoSim_ClearCameras",
      "QuivoSim_DefineCamera", "QuivoSim_FailNext", "QuivoSim_GetCall", "QuivoSim_GetProperty",
      "QuivoSim_HasNativeWindow", "QuivoSim_HostOf", "QuivoSim_IsWorkerThread",
      "QuivoSim_LastPropertyPageOwner", "QuivoSim_LiveHandles", "QuivoSim_LiveStrings",
      "QuivoSim_PropertyPagesShown", "QuivoSim_RaiseViewEvent", "QuivoSim_RemoveCamera", "QuivoSim_Reset",
      "QuivoSim_SetProperty", "QuivoSim_SetViewEventThread", "QuivoSim_ThumbnailLanguage",
      "QuivoSim_ThumbnailMenuItem", "QuivoSim_UseVirtualClock", "QuivoSim_VideoSmooth",
      "QuivoSim_VideoSubtype", "QuivoSim_ViewFrameSize", "QuivoSim_ViewFrames", "QuivoSim_ViewPixel",
      "QuivoSim_ViewText", "QuivoSim_ViewTextColor", "QuivoSim_ViewVideo", "QuivoSim_WaitWorkerIdle",
      "QuivoThumbnail_Release", "QuivoThumbnail_SetLanguage", "QuivoThumbnail_SetMenuItem",
      "QuivoVideo_DisableSmooth", "QuivoVideo_EnableSmooth", "QuivoVideo_GetDevice",
      "QuivoVideo_GetHeight", "QuivoVideo_GetWidth", "QuivoVideo_Release", "QuivoView_Release",
      "QuivoView_SelectVideo", "QuivoView_SetText"}},
};

TEST(Exports, EachLibraryExportsExactlyItsNames) {
  static int anchor;
  const auto folder = platform::ModulePathOf(&anchor).parent_path();
  for (const Library& lib : kLibraries) {
    const auto path = folder / platform::SharedLibraryFileName(lib.baseName);
    auto names = testing_support::ReadExportedNames(path);
    ASSERT_TRUE(names.has_value()) << path.string();
    EXPECT_EQ(*names, lib.exports) << lib.baseName;
  }
}

}  // namespace
