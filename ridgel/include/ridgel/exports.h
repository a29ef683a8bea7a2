// The ten exports both adapters share, each one line into the adapter's module state:
// RIDGEL_SHARED_EXPORTS(TheModule) defines them over a function returning the ridgel::Module.
#pragma once

#include "ridgel.h"
#include "ridgel/module.h"

#define RIDGEL_SHARED_EXPORTS(TheModule)                                                                     \
  extern "C" {                                                                                               \
  int PLATFORM_CDECL InitRidgel(void) { return TheModule().InitRidgel(); }                                   \
  int PLATFORM_CDECL DeinitRidgel(void) { return TheModule().DeinitRidgel(); }                               \
  int PLATFORM_CDECL GetRidgelTemplate(RidgelCallback callback, void* user) {                                \
    return TheModule().GetRidgelTemplate(callback, user);                                                    \
  }                                                                                                          \
  int PLATFORM_CDECL StopGetRidgelTemplate(void) { return TheModule().StopGetRidgelTemplate(); }             \
  int PLATFORM_CDECL GetRidgelTemplateData(char* buffer) { return TheModule().GetRidgelTemplateData(buffer); } \
  int PLATFORM_CDECL GetRidgelFeature(RidgelCallback callback, void* user) {                                 \
    return TheModule().GetRidgelFeature(callback, user);                                                     \
  }                                                                                                          \
  int PLATFORM_CDECL StopGetRidgelFeature(void) { return TheModule().StopGetRidgelFeature(); }               \
  int PLATFORM_CDECL GetRidgelFeatureData(char* buffer) { return TheModule().GetRidgelFeatureData(buffer); } \
  void* PLATFORM_CDECL GetRidgelImage(void) { return TheModule().GetRidgelImage(); }                         \
  int PLATFORM_CDECL RidgelVerify(const char* templateData, const char* featureData) {                       \
    return TheModule().RidgelVerify(templateData, featureData);                                              \
  }                                                                                                          \
  }
