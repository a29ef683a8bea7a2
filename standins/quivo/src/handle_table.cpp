#include "handle_table.h"

#include <utility>

namespace quivo {

uint32_t HandleTable::Add(Family family, std::shared_ptr<Object> object) {
  if (!object || next_ == 0) return 0;  // next_ wrapped: every number has been handed out
  const uint32_t handle = next_++;
  entries_.emplace(handle, Entry{family, 1, std::move(object)});
  return handle;
}

bool HandleTable::AddRef(uint32_t handle, Family family) {
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.family != family) return false;
  ++it->second.refs;
  return true;
}

std::shared_ptr<Object> HandleTable::Release(uint32_t handle, Family family) {
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.family != family) return nullptr;
  if (--it->second.refs > 0) return nullptr;
  std::shared_ptr<Object> object = std::move(it->second.object);
  entries_.erase(it);
  return object;
}

std::shared_ptr<Object> HandleTable::Find(uint32_t handle, Family family) const {
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.family != family) return nullptr;
  return it->second.object;
}

int HandleTable::Live(Family family) const {
  int n = 0;
  for (const auto& [handle, e] : entries_) n += e.family == family;
  return n;
}

std::vector<std::shared_ptr<Object>> HandleTable::Clear() {
  std::vector<std::shared_ptr<Object>> objects;
  objects.reserve(entries_.size());
  for (auto& [handle, e] : entries_) objects.push_back(std::move(e.object));
  entries_.clear();
  next_ = 1;
  return objects;
}

}  // namespace quivo
