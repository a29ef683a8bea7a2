/*
 * Builds the simulated cameras and holds the rules for their formats and adjustable properties.
 * MakeCamera sets up the common properties, and the two default cameras add resolution lists,
 * stored at the position FormatIndex gives for a format bit. SetProperty and QueryProperty work on
 * a single Property, which Camera::Find looks up by group and number.
 */
#include "camera.h"

#include <utility>

namespace quivo {

// Takes exactly one bit; a combination such as 1 | 2 gives -1.
int FormatIndex(int subtype) {
  switch (subtype) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
  }
}

const std::vector<Resolution>* Camera::ResolutionsOf(int subtype) const {
  const int f = FormatIndex(subtype);
  // Null means the camera lacks the format, while a supported format without resolutions gives an
  // empty list.
  if (f < 0 || (subtypes & subtype) == 0) return nullptr;
  return &resolutions[f];
}

Property* Camera::Find(int group, int number) {
  if (number < 0 || number >= kPropertyCount) return nullptr;
  if (group == static_cast<int>(PropertyGroup::kProcAmp)) return &procAmp[number];
  if (group == static_cast<int>(PropertyGroup::kCameraControl)) return &cameraControl[number];
  return nullptr;
}

// An absent property reads 0, the same as a real value of 0.
int QueryProperty(const Property& p, int query) {
  if (!p.present) return 0;
  switch (query) {
    case 1: return p.min;
    case 2: return p.max;
    case 3: return p.step;
    case 4: return p.defaultValue;
    case 5: return p.current;
    case 6: return p.automatic ? 1 : 0;
    default: return 0;
  }
}

bool SetProperty(Property& p, int value, int flag) {
  if (!p.present) return false;
  // Automatic control ignores value and settles at once: the default focus goes from 500 to 612.
  if (flag == 1) {
    p.automatic = true;
    p.current = p.autoValue;
    return true;
  }
  // Both ends of the range are allowed; a refused call leaves value and mode as they were.
  if (flag != 0 || value < p.min || value > p.max) return false;
  p.automatic = false;
  p.current = value;
  return true;
}

Property MakeProperty(int min, int max, int current, int autoValue) {
  Property p;
  if (min > max) return p;
  p.present = true;
  p.min = min;
  p.max = max;
  p.defaultValue = current;
  p.current = current;
  p.autoValue = autoValue;
  return p;
}

Camera MakeCamera(int id, int type, std::wstring name, int subtypes) {
  Camera c;
  c.id = id;
  c.type = type;
  c.name = std::move(name);
  c.subtypes = subtypes;
  c.procAmp[kProcAmpBrightness] = MakeProperty(-64, 64, 0, 0);
  c.cameraControl[kCameraControlExposure] = MakeProperty(-13, -1, -6, -5);
  c.cameraControl[kCameraControlFocus] = MakeProperty(0, 1000, 500, 612);
  return c;
}

Camera MakeMainCamera(int id) {
  Camera c = MakeCamera(id, 1, L"USB Document Camera", 1 | 2);
  c.resolutions[FormatIndex(2)] = {{1600, 1200}, {2592, 1944}, {1280, 960}, {640, 480}};
  c.resolutions[FormatIndex(1)] = {{640, 480}, {1280, 960}};
  return c;
}

Camera MakeSecondaryCamera(int id) {
  Camera c = MakeCamera(id, 2, L"USB Camera", 1 | 2);
  c.resolutions[FormatIndex(2)] = {{1280, 720}, {640, 480}};
  c.resolutions[FormatIndex(1)] = {{640, 480}, {352, 288}};
  // Replaces the 0..1000 range from MakeCamera; 0 is then the one manual value accepted.
  c.cameraControl[kCameraControlFocus] = MakeProperty(0, 0, 0, 0);  // fixed focus
  return c;
}

}  // namespace quivo
