// Video recorders: preparing a file per container, the frames written at 15 a second of the
// library's clock, and the file finished by a stop, a destruction or the release of its video.
#include <filesystem>
#include <functional>

#include "platform/paths.h"
#include "quivo_fixture.h"
#include "testing/temp_folder.h"

namespace {

class Recorders : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    device_ = q().QuivoGlobal_CreateDevice(1, 0);
    video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);  // MJPG 640 x 480
    ASSERT_NE(video_, 0u);
  }
  void TearDown() override {
    q().QuivoVideo_Release(video_);
    q().QuivoDevice_Release(device_);
    EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    QuivoTest::TearDown();
  }
  // A recorder prepared at path for 320 x 240, or 0.
  QuivoRecorder Prepared(const std::wstring& path) {
    const QuivoRecorder r = q().QuivoGlobal_CreatVideoCap();
    if (q().QuivoGlobal_VideoCapPreCap(r, path.c_str(), -1, 15, 1, 320, 240, 1) == 1) return r;
    q().QuivoGlobal_DestroyVideoCap(r);
    return 0;
  }
  QuivoSimRecordedFile Recorded(const std::wstring& path) {
    QuivoSimRecordedFile f{};
    EXPECT_EQ(q().QuivoSim_RecordedFile(path.c_str(), &f), 1);
    return f;
  }
  bool Exists(const std::wstring& path) { return std::filesystem::exists(platform::ToNativePath(path)); }

  testing_support::TempFolder folder_;
  QuivoDevice device_ = 0;
  QuivoVideo video_ = 0;
};

TEST_F(Recorders, EachContainerRecordsFifteenFramesASecondOfTheLibrarysClock) {
  const struct {
    const wchar_t* name;
    int container;
  } rows[] = {{L"a.avi", QUIVOSIM_CONTAINER_AVI}, {L"b.WMV", QUIVOSIM_CONTAINER_WMV},
              {L"c.flv", QUIVOSIM_CONTAINER_FLV}, {L"d.mp4", QUIVOSIM_CONTAINER_MP4}};
  for (const auto& row : rows) {
    const std::wstring path = folder_.AppPath(row.name);
    const QuivoRecorder r = Prepared(path);
    ASSERT_NE(r, 0u) << path;
    EXPECT_TRUE(Exists(path));
    ASSERT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(r, video_), 1);
    ASSERT_EQ(q().QuivoGlobal_VideoCapStart(r), 1);
    EXPECT_EQ(q().QuivoGlobal_VideoCapStart(r), 0);  // once
    // The worker writes the frames as the clock moves on, in steps shorter and longer than a frame.
    for (uint32_t step : {40u, 500u, 1460u}) {
      q().QuivoSim_AdvanceClock(step);
      ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
    }
    // 2000 ms: frames at 0, 66.7, ..., 1933.3 ms.
    EXPECT_EQ(Recorded(path).frames, 30) << path;
    EXPECT_EQ(Recorded(path).complete, 0);
    q().QuivoSim_AdvanceClock(1000);
    EXPECT_EQ(q().QuivoGlobal_VideoCapStop(r), 1);  // the frames due by now are written, even if the worker has not
    const QuivoSimRecordedFile f = Recorded(path);
    EXPECT_EQ(f.container, row.container);
    EXPECT_EQ(f.frames, 45) << path;
    EXPECT_EQ(f.complete, 1);
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 240);
    EXPECT_EQ(f.framesPerSecond, 15);
    q().QuivoSim_AdvanceClock(1000);
    ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
    EXPECT_EQ(Recorded(path).frames, 45);  // nothing after the stop
    EXPECT_GT(std::filesystem::file_size(platform::ToNativePath(path)), 1000u);
    q().QuivoGlobal_DestroyVideoCap(r);
  }
}

TEST_F(Recorders, PreparationRefusesWhatItCannotRecord) {
  q().QuivoSim_SetAudioDevices(1);
  const std::wstring ok = folder_.AppPath(L"ok.mp4");
  const struct {
    const char* what;
    std::wstring path;
    int audio, fps, width, height;
    int expected;
  } rows[] = {
      {"mp4", ok, 0, 15, 320, 240, 1},
      {"no sound device -1", folder_.AppPath(L"none.avi"), -1, 15, 320, 240, 1},
      {"another extension", folder_.AppPath(L"x.mov"), -1, 15, 320, 240, 0},
      {"no extension", folder_.AppPath(L"avi"), -1, 15, 320, 240, 0},
      {"a dot in a folder only", folder_.AppPath(L"d.avi\\x"), -1, 15, 320, 240, 0},
      {"missing folder", folder_.AppPath(L"missing\\x.avi"), -1, 15, 320, 240, 0},
      {"audio device that is not there", folder_.AppPath(L"a1.avi"), 1, 15, 320, 240, 0},
      {"audio below -1", folder_.AppPath(L"a2.avi"), -2, 15, 320, 240, 0},
      {"width 0", folder_.AppPath(L"w0.avi"), -1, 15, 0, 240, 0},
      {"negative height", folder_.AppPath(L"h.avi"), -1, 15, 320, -240, 0},
      {"too wide", folder_.AppPath(L"w.avi"), -1, 15, 9000, 240, 0},
      {"rate 0", folder_.AppPath(L"r0.avi"), -1, 0, 320, 240, 0},
      // Sizes the container's encoder cannot code.
      {"wmv of an odd size", folder_.AppPath(L"odd.wmv"), -1, 15, 321, 241, 0},
      {"mp4 of 8192 x 8192", folder_.AppPath(L"big.mp4"), -1, 15, 8192, 8192, 0},
      {"avi of an odd size", folder_.AppPath(L"odd.avi"), -1, 15, 321, 241, 1},
  };
  for (const auto& row : rows) {
    const QuivoRecorder r = q().QuivoGlobal_CreatVideoCap();
    EXPECT_EQ(q().QuivoGlobal_VideoCapPreCap(r, row.path.c_str(), row.audio, row.fps, 1, row.width, row.height, 1),
              row.expected)
        << row.what;
    if (row.expected) {
      EXPECT_EQ(q().QuivoGlobal_VideoCapPreCap(r, row.path.c_str(), -1, 15, 1, 320, 240, 1), 0);  // once
    } else {
      EXPECT_FALSE(Exists(row.path)) << row.what;
    }
    q().QuivoGlobal_DestroyVideoCap(r);
  }
  EXPECT_EQ(q().QuivoGlobal_VideoCapPreCap(0, ok.c_str(), -1, 15, 1, 320, 240, 1), 0);
  const QuivoRecorder r = q().QuivoGlobal_CreatVideoCap();
  EXPECT_EQ(q().QuivoGlobal_VideoCapPreCap(r, nullptr, -1, 15, 1, 320, 240, 1), 0);
  q().QuivoGlobal_DestroyVideoCap(r);
}

TEST_F(Recorders, StartsOnlyPreparedWithAVideo) {
  const QuivoRecorder bare = q().QuivoGlobal_CreatVideoCap();
  EXPECT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(bare, video_), 1);
  EXPECT_EQ(q().QuivoGlobal_VideoCapStart(bare), 0);  // no file
  q().QuivoGlobal_DestroyVideoCap(bare);

  const QuivoRecorder r = Prepared(folder_.AppPath(L"s.avi"));
  ASSERT_NE(r, 0u);
  EXPECT_EQ(q().QuivoGlobal_VideoCapStart(r), 0);  // no video
  EXPECT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(r, 0), 0);
  EXPECT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(0, video_), 0);
  EXPECT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(r, video_), 1);
  EXPECT_EQ(q().QuivoGlobal_VideoCapStart(r), 1);
  EXPECT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(r, video_), 0);  // not while recording
  EXPECT_EQ(q().QuivoGlobal_VideoCapStop(r), 1);
  EXPECT_EQ(q().QuivoGlobal_VideoCapStop(r), 1);
  EXPECT_EQ(q().QuivoGlobal_VideoCapStart(r), 0);  // the file is finished
  q().QuivoGlobal_DestroyVideoCap(r);
  EXPECT_EQ(q().QuivoGlobal_VideoCapStop(r), 0);
}

TEST_F(Recorders, DestructionOrTheVideosReleaseFinishesTheFile) {
  const struct {
    const char* what;
    std::function<void(QuivoRecorder)> end;
  } rows[] = {
      {"destroyed while recording", [&](QuivoRecorder r) { q().QuivoGlobal_DestroyVideoCap(r); }},
      {"video released", [&](QuivoRecorder) {
         q().QuivoVideo_Release(video_);
         video_ = 0;
       }},
  };
  int n = 0;
  for (const auto& row : rows) {
    if (!video_) video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
    const std::wstring path = folder_.AppPath(L"e" + std::to_wstring(++n) + L".mp4");
    const QuivoRecorder r = Prepared(path);
    ASSERT_NE(r, 0u);
    ASSERT_EQ(q().QuivoGlobal_VideoCapAddVideoSrc(r, video_), 1);
    ASSERT_EQ(q().QuivoGlobal_VideoCapStart(r), 1);
    q().QuivoSim_AdvanceClock(1000);
    row.end(r);
    EXPECT_EQ(Recorded(path).complete, 1) << row.what;
    EXPECT_EQ(Recorded(path).frames, 15) << row.what;
    q().QuivoSim_AdvanceClock(1000);
    ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
    EXPECT_EQ(Recorded(path).frames, 15) << row.what;
    EXPECT_EQ(q().QuivoGlobal_VideoCapStop(r), video_ ? 0 : 1) << row.what;
    q().QuivoGlobal_DestroyVideoCap(r);
  }
}

TEST_F(Recorders, FaultPointsFailTheNextCallOnly) {
  const std::wstring path = folder_.AppPath(L"f.avi");
  const QuivoRecorder r = q().QuivoGlobal_CreatVideoCap();
  const struct {
    const char* name;
    std::function<int()> call;
  } rows[] = {
      {"QuivoGlobal_VideoCapPreCap",
       [&] { return q().QuivoGlobal_VideoCapPreCap(r, path.c_str(), -1, 15, 1, 320, 240, 1); }},
      {"QuivoGlobal_VideoCapAddVideoSrc", [&] { return q().QuivoGlobal_VideoCapAddVideoSrc(r, video_); }},
      {"QuivoGlobal_VideoCapStart", [&] { return q().QuivoGlobal_VideoCapStart(r); }},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(q().QuivoSim_FailNext(row.name, 1), 1) << row.name;
    EXPECT_EQ(row.call(), 0) << row.name;
    EXPECT_EQ(row.call(), 1) << row.name;
  }
  q().QuivoGlobal_DestroyVideoCap(r);
  EXPECT_EQ(Recorded(path).complete, 1);
}

}  // namespace
