// Handles, strings, cameras and their properties, faults and the call log, as a host sees them.
#include <functional>
#include <set>

#include "platform/bstr.h"
#include "quivo_fixture.h"

namespace {

using Handles = QuivoTest;

TEST_F(Handles, AreUniqueCountedPerFamilyAndHarmlessToReleaseTwice) {
  const QuivoDevice d0 = q().QuivoGlobal_CreateDevice(1, 0);
  const QuivoDevice d1 = q().QuivoGlobal_CreateDevice(1, 1);
  const QuivoDevice again = q().QuivoGlobal_CreateDevice(1, 0);
  const QuivoVideo video = q().QuivoDevice_CreateVideo(d1, 1, 2, 0, 0, 0, 0, 0, 2);
  const QuivoView view = q().QuivoGlobal_CreateView(nullptr, 0, 0);
  const QuivoThumbnail strip = q().QuivoGlobal_CreateThumbnail(nullptr, 0, 0);
  const QuivoRecorder recorder = q().QuivoGlobal_CreatVideoCap();
  const std::set<uint32_t> all = {d0, d1, again, video, view, strip, recorder};
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(all.count(0u), 0u);
  static_assert(sizeof(QuivoDevice) == 4 && sizeof(QuivoView) == 4 && sizeof(QuivoRecorder) == 4);

  const int perFamily[][2] = {{QUIVOSIM_FAMILY_DEVICE, 3},    {QUIVOSIM_FAMILY_VIDEO, 1},
                              {QUIVOSIM_FAMILY_VIEW, 1},      {QUIVOSIM_FAMILY_THUMBNAIL, 1},
                              {QUIVOSIM_FAMILY_RECORDER, 1},  {QUIVOSIM_FAMILY_IMAGE, 0},
                              {QUIVOSIM_FAMILY_IMAGELIST, 0}, {QUIVOSIM_FAMILY_RECT, 0},
                              {QUIVOSIM_FAMILY_TYPEFACE, 0},  {QUIVOSIM_FAMILY_MEMORY, 0},
                              {QUIVOSIM_FAMILY_ALL, 7}};
  for (const auto& [family, count] : perFamily) EXPECT_EQ(q().QuivoSim_LiveHandles(family), count) << family;
  EXPECT_EQ(q().QuivoSim_LiveHandles(11), -1);

  // A release call of another family, 0 or a stale handle changes nothing.
  for (const uint32_t h : all) {
    q().QuivoImage_Release(h);
    q().QuivoImageList_Release(h);
    q().QuivoRect_Release(h);
    q().QuivoFont_Release(h);
    q().QuivoMemory_Release(h);
  }
  q().QuivoVideo_Release(d0);
  q().QuivoDevice_Release(video);
  q().QuivoDevice_Release(0);
  q().QuivoVideo_Release(0);
  q().QuivoView_Release(0);
  q().QuivoThumbnail_Release(0);
  q().QuivoGlobal_DestroyVideoCap(0);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 7);

  q().QuivoDevice_Release(again);
  q().QuivoDevice_Release(again);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_DEVICE), 2);
  EXPECT_EQ(q().QuivoDevice_GetQuivoType(again), 0);  // stale
  EXPECT_EQ(q().QuivoDevice_GetQuivoType(d0), 1);

  q().QuivoView_Release(view);
  q().QuivoView_Release(view);
  q().QuivoThumbnail_Release(strip);
  q().QuivoGlobal_DestroyVideoCap(recorder);
  q().QuivoGlobal_DestroyVideoCap(recorder);
  q().QuivoVideo_Release(video);
  q().QuivoVideo_Release(video);
  q().QuivoDevice_Release(d0);
  q().QuivoDevice_Release(d1);
  q().QuivoDevice_Release(d1);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
}

TEST_F(Handles, AVideoHandsOutItsOwnDeviceAndKeepsItAlive) {
  const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, 0);
  const QuivoVideo v = q().QuivoDevice_CreateVideo(d, 3, 2, 0, 0, 0, 0, 0, 2);
  ASSERT_NE(v, 0u);
  const QuivoDevice got = q().QuivoVideo_GetDevice(v);
  EXPECT_EQ(got, d);  // the same handle, so a host can compare it with its list
  EXPECT_EQ(q().QuivoVideo_GetDevice(0), 0u);
  q().QuivoDevice_Release(got);
  q().QuivoDevice_Release(d);
  EXPECT_EQ(q().QuivoDevice_GetQuivoType(d), 1);  // the video's reference is left
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_DEVICE), 1);
  q().QuivoVideo_Release(v);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
  EXPECT_EQ(q().QuivoVideo_GetDevice(v), 0u);
}

TEST_F(Handles, ResetMakesEveryHandleStaleAndFreesEveryString) {
  const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, 0);
  q().QuivoDevice_GetFriendlyName(d);  // never given back: Reset frees it
  q().QuivoGlobal_CreateView(nullptr, 0, 0);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 1);
  q().QuivoSim_Reset();
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
  EXPECT_EQ(q().QuivoSim_CallCount(), 0);
  EXPECT_EQ(q().QuivoGlobal_CreateDevice(1, 1), 1u);  // numbering starts again
}

using Strings = QuivoTest;

TEST_F(Strings, FriendlyNamesAreCopiesCountedUntilGivenBack) {
  const QuivoDevice main = q().QuivoGlobal_CreateDevice(1, 0);
  const QuivoDevice second = q().QuivoGlobal_CreateDevice(1, 1);
  wchar_t* a = q().QuivoDevice_GetFriendlyName(main);
  wchar_t* b = q().QuivoDevice_GetFriendlyName(main);
  wchar_t* c = q().QuivoDevice_GetFriendlyName(second);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  a[0] = L'#';  // the host's copy; the camera keeps its name
  EXPECT_EQ(std::wstring(b), L"USB Document Camera");
  EXPECT_EQ(std::wstring(c), L"USB Camera");
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 3);

  wchar_t foreign[] = L"not from the library";
  q().QuivoGlobal_DestroyString(foreign);  // left alone
  q().QuivoGlobal_DestroyString(nullptr);
  q().QuivoGlobal_DestroyString(a);
  q().QuivoGlobal_DestroyString(a);  // already given back
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 2);
  EXPECT_EQ(std::wstring(foreign), L"not from the library");
  q().QuivoGlobal_DestroyString(b);
  q().QuivoGlobal_DestroyString(c);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
  EXPECT_EQ(q().QuivoDevice_GetFriendlyName(0), nullptr);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
}

using Cameras = QuivoTest;

TEST_F(Cameras, OfferTheirFormatsAndResolutions) {
  struct Row {
    int index, type, subtypes, subtype;
    std::vector<std::pair<int, int>> sizes;
  };
  const Row rows[] = {
      {0, 1, 3, 2, {{1600, 1200}, {2592, 1944}, {1280, 960}, {640, 480}}},
      {0, 1, 3, 1, {{640, 480}, {1280, 960}}},
      {0, 1, 3, 4, {}},
      {1, 2, 3, 2, {{1280, 720}, {640, 480}}},
      {1, 2, 3, 1, {{640, 480}, {352, 288}}},
  };
  for (const Row& r : rows) {
    const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, r.index);
    EXPECT_EQ(q().QuivoDevice_GetQuivoType(d), r.type);
    EXPECT_EQ(q().QuivoDevice_GetSubtype(d), r.subtypes);
    ASSERT_EQ(q().QuivoDevice_GetResolutionCountEx(d, r.subtype), static_cast<int>(r.sizes.size())) << r.subtype;
    for (int i = 0; i < static_cast<int>(r.sizes.size()); ++i) {
      EXPECT_EQ(q().QuivoDevice_GetResolutionWidthEx(d, r.subtype, i), r.sizes[i].first);
      EXPECT_EQ(q().QuivoDevice_GetResolutionHeightEx(d, r.subtype, i), r.sizes[i].second);
    }
    const int n = static_cast<int>(r.sizes.size());
    EXPECT_EQ(q().QuivoDevice_GetResolutionWidthEx(d, r.subtype, n), 0);
    EXPECT_EQ(q().QuivoDevice_GetResolutionHeightEx(d, r.subtype, -1), 0);
    q().QuivoDevice_Release(d);
  }
  const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, 0);
  EXPECT_EQ(q().QuivoDevice_GetResolutionCountEx(d, 3), 0);  // two bits are no format
  EXPECT_EQ(q().QuivoDevice_GetResolutionCountEx(d, 0), 0);
  EXPECT_EQ(q().QuivoGlobal_CreateDevice(1, 2), 0u);
  EXPECT_EQ(q().QuivoGlobal_CreateDevice(1, -1), 0u);
  EXPECT_EQ(q().QuivoGlobal_CreateDevice(2, 0), 0u);  // no other kind of device
}

TEST_F(Cameras, CreateVideoMakesOnlyWhatIsOffered) {
  const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, 0);
  const struct {
    int resolution, subtype;
    int width, height;  // 0: refused
  } rows[] = {
      {0, 2, 1600, 1200}, {1, 2, 2592, 1944}, {1, 1, 1280, 960}, {4, 2, 0, 0},
      {-1, 2, 0, 0},      {0, 4, 0, 0},       {0, 0, 0, 0},      {0, 3, 0, 0},
  };
  for (const auto& r : rows) {
    const QuivoVideo v = q().QuivoDevice_CreateVideo(d, r.resolution, r.subtype, 0, 0, 0, 0, 0, 2);
    EXPECT_EQ(v != 0, r.width != 0) << r.resolution << " " << r.subtype;
    EXPECT_EQ(q().QuivoVideo_GetWidth(v), r.width);
    EXPECT_EQ(q().QuivoVideo_GetHeight(v), r.height);
    if (v) {
      EXPECT_EQ(q().QuivoSim_VideoSubtype(v), r.subtype);
    }
    q().QuivoVideo_Release(v);
  }
  EXPECT_EQ(q().QuivoDevice_CreateVideo(0, 0, 2, 0, 0, 0, 0, 0, 2), 0u);

  // A scripted camera: no MJPG, one UYVY size, and one that offers nothing.
  const int uyvy = q().QuivoSim_DefineCamera(2, L"Side", 4);
  EXPECT_EQ(q().QuivoSim_AddResolution(uyvy, 4, 800, 600), 1);
  EXPECT_EQ(q().QuivoSim_AddResolution(uyvy, 3, 800, 600), 0);
  EXPECT_EQ(q().QuivoSim_AddResolution(uyvy, 4, 0, 600), 0);
  EXPECT_EQ(q().QuivoSim_AddResolution(uyvy, 4, 9000, 600), 0);
  const int bare = q().QuivoSim_DefineCamera(1, L"Bare", 0);
  ASSERT_EQ(q().QuivoSim_AttachCamera(uyvy, QUIVOSIM_ON_CALLER), 1);
  ASSERT_EQ(q().QuivoSim_AttachCamera(bare, QUIVOSIM_ON_CALLER), 1);
  const QuivoDevice side = q().QuivoGlobal_CreateDevice(1, 2);
  EXPECT_EQ(q().QuivoDevice_GetSubtype(side), 4);
  EXPECT_EQ(q().QuivoDevice_GetResolutionCountEx(side, 2), 0);
  EXPECT_NE(q().QuivoDevice_CreateVideo(side, 0, 4, 0, 0, 0, 0, 0, 2), 0u);
  const QuivoDevice none = q().QuivoGlobal_CreateDevice(1, 3);
  EXPECT_EQ(q().QuivoDevice_GetSubtype(none), 0);
  EXPECT_EQ(q().QuivoDevice_CreateVideo(none, -1, 0, 0, 0, 0, 0, 0, 2), 0u);

  // A camera that is gone makes no video; its handle still names it.
  ASSERT_EQ(q().QuivoSim_RemoveCamera(uyvy, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(q().QuivoDevice_CreateVideo(side, 0, 4, 0, 0, 0, 0, 0, 2), 0u);
  EXPECT_EQ(q().QuivoDevice_GetSubtype(side), 4);
}

TEST_F(Cameras, PropertiesAnswerTheirRangesAndKeepTheirValues) {
  const QuivoDevice main = q().QuivoGlobal_CreateDevice(1, 0);
  const QuivoDevice second = q().QuivoGlobal_CreateDevice(1, 1);
  using Get = decltype(q().QuivoDevice_GetVideoProcAmp);
  using Set = decltype(q().QuivoDevice_SetVideoProcAmp);
  const struct {
    const char* what;
    Get get;
    Set set;
    int group, property;
    QuivoDevice device;
    int min, max, current, automatic;
  } rows[] = {
      {"brightness", q().QuivoDevice_GetVideoProcAmp, q().QuivoDevice_SetVideoProcAmp, QUIVOSIM_PROCAMP, 1, main,
       -64, 64, 0, 0},
      {"exposure", q().QuivoDevice_GetCameraControl, q().QuivoDevice_SetCameraControl, QUIVOSIM_CAMERACONTROL, 1,
       main, -13, -1, -6, -5},
      {"focus", q().QuivoDevice_GetCameraControl, q().QuivoDevice_SetCameraControl, QUIVOSIM_CAMERACONTROL, 7,
       main, 0, 1000, 500, 612},
      {"fixed focus", q().QuivoDevice_GetCameraControl, q().QuivoDevice_SetCameraControl,
       QUIVOSIM_CAMERACONTROL, 7, second, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const int camera = q().QuivoSim_CameraAt(r.device == main ? 0 : 1);
    EXPECT_EQ(r.get(r.device, r.property, 1), r.min) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 2), r.max) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 5), r.current) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 6), 0) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 99), 0) << r.what;
    EXPECT_EQ(r.set(r.device, r.property, r.max, 0), 1) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 5), r.max) << r.what;
    EXPECT_EQ(r.set(r.device, r.property, r.max + 1, 0), 0) << r.what;  // outside: refused, kept
    EXPECT_EQ(r.set(r.device, r.property, r.min - 1, 0), 0) << r.what;
    EXPECT_EQ(r.set(r.device, r.property, r.min, 2), 0) << r.what;  // no such flag
    EXPECT_EQ(q().QuivoSim_GetProperty(camera, r.group, r.property, 5), r.max) << r.what;
    // Automatic: the value given is not used; the camera settles on its own.
    EXPECT_EQ(r.set(r.device, r.property, 12345, 1), 1) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 5), r.automatic) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 6), 1) << r.what;
    EXPECT_EQ(r.set(r.device, r.property, r.min, 0), 1) << r.what;
    EXPECT_EQ(r.get(r.device, r.property, 6), 0) << r.what;
  }
  // Absent properties, scripted ones, and a camera that is gone.
  EXPECT_EQ(q().QuivoDevice_GetVideoProcAmp(main, 9, 2), 0);
  EXPECT_EQ(q().QuivoDevice_SetVideoProcAmp(main, 9, 0, 0), 0);
  EXPECT_EQ(q().QuivoDevice_GetCameraControl(main, 40, 2), 0);
  const int camera = q().QuivoSim_CameraAt(0);
  EXPECT_EQ(q().QuivoSim_SetProperty(camera, QUIVOSIM_PROCAMP, 9, 10, 20, 15, 18), 1);
  EXPECT_EQ(q().QuivoDevice_GetVideoProcAmp(main, 9, 2), 20);
  EXPECT_EQ(q().QuivoDevice_GetVideoProcAmp(main, 9, 4), 15);
  EXPECT_EQ(q().QuivoSim_SetProperty(camera, QUIVOSIM_PROCAMP, 9, 1, 0, 0, 0), 1);  // removed
  EXPECT_EQ(q().QuivoDevice_GetVideoProcAmp(main, 9, 5), 0);
  EXPECT_EQ(q().QuivoSim_SetProperty(camera, 3, 1, 0, 1, 0, 0), 0);
  EXPECT_EQ(q().QuivoSim_SetProperty(99, QUIVOSIM_PROCAMP, 1, 0, 1, 0, 0), 0);
  ASSERT_EQ(q().QuivoSim_RemoveCamera(camera, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(q().QuivoDevice_GetVideoProcAmp(main, 1, 2), 0);
  EXPECT_EQ(q().QuivoDevice_SetVideoProcAmp(main, 1, 0, 0), 0);
  EXPECT_EQ(q().QuivoDevice_ShowProperty(main, nullptr), 0);
}

TEST_F(Cameras, PropertyPagesAndTheStripKeepWhatTheyWereGiven) {
  int owner = 0;
  const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, 1);
  EXPECT_EQ(q().QuivoDevice_ShowProperty(d, &owner), 1);
  EXPECT_EQ(q().QuivoDevice_ShowProperty(0, &owner), 0);
  EXPECT_EQ(q().QuivoSim_PropertyPagesShown(), 1);
  EXPECT_EQ(q().QuivoSim_LastPropertyPageOwner(), &owner);

  const QuivoThumbnail t = q().QuivoGlobal_CreateThumbnail(&owner, 0, 0);
  EXPECT_EQ(q().QuivoSim_HostOf(t), &owner);
  EXPECT_EQ(q().QuivoSim_ThumbnailMenuItem(t, 1), -1);
  EXPECT_EQ(q().QuivoSim_ThumbnailLanguage(t), -1);
  EXPECT_EQ(q().QuivoThumbnail_SetMenuItem(t, 1, 1), 1);
  EXPECT_EQ(q().QuivoThumbnail_SetMenuItem(t, 4, 13), 1);
  EXPECT_EQ(q().QuivoThumbnail_SetLanguage(t, 3), 1);
  EXPECT_EQ(q().QuivoThumbnail_SetMenuItem(0, 1, 1), 0);
  EXPECT_EQ(q().QuivoThumbnail_SetLanguage(d, 1), 0);  // not a strip
  EXPECT_EQ(q().QuivoSim_ThumbnailMenuItem(t, 1), 1);
  EXPECT_EQ(q().QuivoSim_ThumbnailMenuItem(t, 4), 13);
  EXPECT_EQ(q().QuivoSim_ThumbnailLanguage(t), 3);
}

TEST_F(Cameras, InjectedFaultsFailTheNextCallsOnly) {
  const QuivoDevice d = q().QuivoGlobal_CreateDevice(1, 0);
  const QuivoView view = q().QuivoGlobal_CreateView(nullptr, 0, 0);
  const QuivoVideo video = q().QuivoDevice_CreateVideo(d, 3, 2, 0, 0, 0, 0, 0, 2);
  const struct {
    const char* name;
    std::function<bool()> succeeds;
  } rows[] = {
      {"QuivoGlobal_CreateDevice", [&] { return q().QuivoGlobal_CreateDevice(1, 0) != 0; }},
      {"QuivoGlobal_CreateView", [&] { return q().QuivoGlobal_CreateView(nullptr, 0, 0) != 0; }},
      {"QuivoGlobal_CreateThumbnail", [&] { return q().QuivoGlobal_CreateThumbnail(nullptr, 0, 0) != 0; }},
      {"QuivoGlobal_CreatVideoCap", [&] { return q().QuivoGlobal_CreatVideoCap() != 0; }},
      {"QuivoDevice_CreateVideo", [&] { return q().QuivoDevice_CreateVideo(d, 3, 2, 0, 0, 0, 0, 0, 2) != 0; }},
      {"QuivoView_SelectVideo", [&] { return q().QuivoView_SelectVideo(view, video, nullptr, nullptr) == 1; }},
      {"QuivoDevice_GetFriendlyName",
       [&] {
         wchar_t* name = q().QuivoDevice_GetFriendlyName(d);
         q().QuivoGlobal_DestroyString(name);
         return name != nullptr;
       }},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(q().QuivoSim_FailNext(r.name, 2), 1) << r.name;
    EXPECT_FALSE(r.succeeds()) << r.name;
    EXPECT_FALSE(r.succeeds()) << r.name;
    EXPECT_TRUE(r.succeeds()) << r.name;
    ASSERT_EQ(q().QuivoSim_FailNext(r.name, 1), 1);
    ASSERT_EQ(q().QuivoSim_FailNext(r.name, 0), 1);  // withdrawn
    EXPECT_TRUE(r.succeeds()) << r.name;
  }
  EXPECT_EQ(q().QuivoSim_FailNext("QuivoVideo_GetWidth", 1), 0);
  EXPECT_EQ(q().QuivoSim_FailNext(nullptr, 1), 0);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
}

using CallLog = QuivoTest;

void PLATFORM_STDCALL ListArrival(int kind, int index, int event, void* user) {
  const QuivoApi& q = *static_cast<const QuivoApi*>(user);
  if (kind == 1 && event == 1) q.QuivoGlobal_CreateDevice(1, index);  // as a host lists its cameras
}

TEST_F(CallLog, WritesEachCallWithArgumentsAndResultAndTheCallbacksBetween) {
  void* user = const_cast<QuivoApi*>(&q());
  ASSERT_EQ(q().QuivoGlobal_InitDevs(&ListArrival, user), 1);
  wchar_t* name = q().QuivoDevice_GetFriendlyName(2);
  q().QuivoGlobal_DestroyString(name);
  const QuivoView view = q().QuivoGlobal_CreateView(nullptr, 0, 0);
  q().QuivoView_SetText(view, platform::AllocBstr(L"\x6253\x5f00 \"1\"\\"), 16777215u);
  q().QuivoView_SetText(view, nullptr, 0);
  q().QuivoDevice_CreateVideo(1, -1, 0, 0, 0, 0, 0, 0, 2);
  q().QuivoDevice_Release(7);
  q().QuivoGlobal_DeinitDevs();

  const std::vector<std::string> expected = {
      "QuivoGlobal_InitDevs(" + Hex(reinterpret_cast<const void*>(&ListArrival)) + ", " + Hex(user) + ") = 1",
      "-> DeviceEvent(1, 0, 1)",
      "QuivoGlobal_CreateDevice(1, 0) = 1",
      "-> DeviceEvent(1, 1, 1)",
      "QuivoGlobal_CreateDevice(1, 1) = 2",
      "QuivoDevice_GetFriendlyName(2) = \"USB Camera\"",
      "QuivoGlobal_DestroyString(" + Hex(name) + ")",
      "QuivoGlobal_CreateView(null, 0, 0) = 3",
      "QuivoView_SetText(3, \"\xe6\x89\x93\xe5\xbc\x80 \\\"1\\\"\\\\\", 16777215) = 1",
      "QuivoView_SetText(3, null, 0) = 1",
      "QuivoDevice_CreateVideo(1, -1, 0, 0, 0, 0, 0, 0, 2) = 0",
      "QuivoDevice_Release(7)",
      "QuivoGlobal_DeinitDevs() = 1",
  };
  EXPECT_EQ(Calls(), expected);
  q().QuivoSim_ClearCalls();
  EXPECT_TRUE(Calls().empty());
  char line[8] = "x";
  EXPECT_EQ(q().QuivoSim_GetCall(0, line, 8), -1);
  q().QuivoGlobal_StopOcrDiscern();
  EXPECT_EQ(q().QuivoSim_GetCall(0, line, 8), static_cast<int>(std::string("QuivoGlobal_StopOcrDiscern() = 0").size()));
  EXPECT_EQ(std::string(line), "QuivoGl");  // cut to the buffer, terminated
}

}  // namespace
