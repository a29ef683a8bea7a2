// A child window that shows a 24-bit RGB picture scaled to fit, with an optional line of text over
// it in a given colour.  It fills the native parent window it is opened in (a window handle on
// Windows) and is painted by the thread that opened it; Present and SetOverlay may be called from
// any thread, also while that thread is busy.  Without a parent, or where the system has no
// windows, it keeps what it was given and paints nothing, so a test can still look at it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct RgbFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // height rows of width pixels, top row first, R G B, no padding

  // A frame of that size, every pixel 0; an empty frame when the size is not positive or too large.
  static RgbFrame Blank(int width, int height);
  // Sizes positive and the buffer exactly width * height * 3 bytes.
  bool Valid() const;
};

// A rectangle of frame pixels (x, y, width, height).
struct FrameRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The frame pixels under a drag from (x0, y0) to (x1, y1) of a window of that client size, which
// shows a frame of frameWidth x frameHeight scaled to fit and centred; the corners in either
// order, the rectangle cut to the frame.  False when it holds no pixel of the frame.
bool FrameRectOfDrag(int clientWidth, int clientHeight, int frameWidth, int frameHeight, int x0, int y0, int x1,
                     int y1, FrameRect& out);

class PixelWindow {
 public:
  PixelWindow();
  // Closes the window, so it must run on the thread that opened it.
  ~PixelWindow();
  PixelWindow(const PixelWindow&) = delete;
  PixelWindow& operator=(const PixelWindow&) = delete;

  // Opens the child window inside parent, sized to the parent's client area at this moment.  True
  // when a native window now shows the picture; false for a null parent or when no window could be
  // made (the object then keeps its state all the same).  A window already open is closed first.
  bool Open(void* parent);
  // Closes the native window, on the thread that opened it; the state stays.  Harmless when none.
  void Close();
  bool HasNativeWindow() const;

  // Shows frame from now on; false (and nothing changes) when it is not Valid.  Any thread.
  bool Present(RgbFrame frame);
  // The text drawn over the picture, centred, in colorRef (0x00BBGGRR); an empty text draws none.
  void SetOverlay(std::wstring text, uint32_t colorRef);

  // Called on the window's thread with the frame pixels the user drags a rectangle over with the
  // left button (from press to release); none until one is given.  Never with the state's lock held.
  void SetDragHandler(std::function<void(const FrameRect&)> handler);

  // What the window shows: the last frame presented (nullptr before the first), the overlay and
  // the number of frames presented since construction.
  std::shared_ptr<const RgbFrame> LastFrame() const;
  std::wstring OverlayText() const;
  uint32_t OverlayColor() const;
  uint64_t PresentCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
