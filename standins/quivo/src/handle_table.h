// The table that turns the library's objects into opaque 32-bit handles.  Handles are numbered from
// 1 and never reused until Clear, so a handle released once is recognised as stale afterwards.
// Each entry counts references: the entry and its object go when the last one is released.
// Not locked: its owner serialises the calls.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quivo {

enum class Family : int {
  kDevice = 1,
  kVideo,
  kView,
  kImage,
  kImageList,
  kThumbnail,
  kRect,
  kTypeface,
  kMemory,
  kRecorder,
};
constexpr int kFamilyCount = 10;

class HandleTable;

// Base of every object behind a handle.  Unlink runs under the owner's lock when the last reference
// goes (it may release handles the object holds); Close runs after, outside that lock, on the thread
// that released it (windows are destroyed there).
struct Object {
  virtual ~Object() = default;
  virtual void Unlink(HandleTable&) {}
  virtual void Close() {}
};

class HandleTable {
 public:
  // A new handle with one reference; 0 when all 2^32 - 1 numbers are spent.
  uint32_t Add(Family family, std::shared_ptr<Object> object);
  // One more reference to a live handle of that family; false otherwise.
  bool AddRef(uint32_t handle, Family family);
  // Drops one reference.  The object when that was the last one (the handle is gone), else null;
  // a handle that is 0, unknown, stale or of another family changes nothing.
  std::shared_ptr<Object> Release(uint32_t handle, Family family);

  template <typename T>
  std::shared_ptr<T> Get(uint32_t handle, Family family) const {
    return std::dynamic_pointer_cast<T>(Find(handle, family));
  }
  // Every live object of a family, in no particular order.
  template <typename T>
  std::vector<std::shared_ptr<T>> All(Family family) const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& [handle, e] : entries_)
      if (e.family == family)
        if (auto t = std::dynamic_pointer_cast<T>(e.object)) out.push_back(std::move(t));
    return out;
  }

  int Live(Family family) const;
  int LiveAll() const { return static_cast<int>(entries_.size()); }
  // Empties the table and starts the numbering again; the objects that were in it.
  std::vector<std::shared_ptr<Object>> Clear();

 private:
  struct Entry {
    Family family;
    int refs;
    std::shared_ptr<Object> object;
  };
  std::shared_ptr<Object> Find(uint32_t handle, Family family) const;

  std::unordered_map<uint32_t, Entry> entries_;
  uint32_t next_ = 1;
};

}  // namespace quivo
