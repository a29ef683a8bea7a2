// A virtual camera: what it is called, which video formats and resolutions it offers, the
// properties it can be driven through, the resolution of its stills and the page before it.
#pragma once

#include <string>
#include <vector>

namespace quivo {

struct Resolution {
  int width;
  int height;
};

// One adjustable property.  Under automatic control the camera settles at once on autoValue.
struct Property {
  bool present = false;
  int min = 0;
  int max = 0;
  int step = 1;
  int defaultValue = 0;
  int current = 0;
  int autoValue = 0;
  bool automatic = false;
};

enum class PropertyGroup { kProcAmp = 1, kCameraControl = 2 };

constexpr int kPropertyCount = 32;
constexpr int kProcAmpBrightness = 1;
constexpr int kCameraControlExposure = 1;
constexpr int kCameraControlFocus = 7;
constexpr int kFormatCount = 3;  // YUY2, MJPG, UYVY: subtype bits 1, 2, 4
constexpr int kDefaultStillDpi = 200;

struct Camera {
  int id = 0;
  int type = 0;  // 1 main, anything else secondary
  std::wstring name;
  int subtypes = 0;
  std::vector<Resolution> resolutions[kFormatCount];
  Property procAmp[kPropertyCount];
  Property cameraControl[kPropertyCount];
  bool attached = false;
  int xdpi = kDefaultStillDpi;
  int ydpi = kDefaultStillDpi;
  int page = 0;  // counts the pages laid before it

  // The resolutions of one offered format (a single bit); null for anything else.
  const std::vector<Resolution>* ResolutionsOf(int subtype) const;
  // The property of a group by number, present or not; null outside 0..31 or for another group.
  Property* Find(int group, int number);
};

// The format list index of a single subtype bit, or -1.
int FormatIndex(int subtype);

// Query 1 min, 2 max, 3 step, 4 default, 5 current, 6 flag (1 automatic); 0 for an absent property
// or another query.
int QueryProperty(const Property& p, int query);
// Flag 1: automatic (the value is not used); flag 0: by hand, within the range.  False when the
// property is absent, the value is outside the range or the flag is neither.
bool SetProperty(Property& p, int value, int flag);
// A present property; min > max gives an absent one.
Property MakeProperty(int min, int max, int current, int autoValue);

// The two cameras the station carries by default.
Camera MakeMainCamera(int id);
Camera MakeSecondaryCamera(int id);
// A camera of that description without resolutions, with the main camera's properties.
Camera MakeCamera(int id, int type, std::wstring name, int subtypes);

}  // namespace quivo
