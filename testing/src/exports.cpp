#include "testing/exports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {
namespace {

using Bytes = std::vector<uint8_t>;

// Bounds-checked little-endian reads; every offset comes from the file itself.
bool Read(const Bytes& b, uint64_t off, uint64_t size, uint64_t& value) {
  if (off > b.size() || size > b.size() - off) return false;
  value = 0;
  for (uint64_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(b[off + i]) << (8 * i);
  return true;
}

bool ReadCString(const Bytes& b, uint64_t off, std::string& s) {
  if (off >= b.size()) return false;
  const auto* begin = reinterpret_cast<const char*>(b.data() + off);
  const void* nul = std::memchr(begin, 0, b.size() - off);
  if (!nul) return false;
  s.assign(begin, static_cast<const char*>(nul));
  return true;
}

std::optional<std::vector<std::pair<uint32_t, std::string>>> ReadPeOrdinals(const Bytes& b) {
  uint64_t peOff, sig, nSections, optSize, magic;
  if (!Read(b, 0x3C, 4, peOff) || !Read(b, peOff, 4, sig) || sig != 0x00004550) return std::nullopt;
  const uint64_t coff = peOff + 4;
  if (!Read(b, coff + 2, 2, nSections) || !Read(b, coff + 16, 2, optSize)) return std::nullopt;
  const uint64_t opt = coff + 20;
  if (!Read(b, opt, 2, magic)) return std::nullopt;
  const uint64_t dirs = opt + (magic == 0x20b ? 112 : 96);
  uint64_t exportRva, exportSize;
  if (!Read(b, dirs, 4, exportRva) || !Read(b, dirs + 4, 4, exportSize)) return std::nullopt;
  std::vector<std::pair<uint32_t, std::string>> names;
  if (exportRva == 0) return names;

  const uint64_t sections = opt + optSize;
  auto toOffset = [&](uint64_t rva, uint64_t& off) {
    for (uint64_t i = 0; i < nSections; ++i) {
      uint64_t va, vsize, rawSize, rawPtr;
      const uint64_t s = sections + 40 * i;
      if (!Read(b, s + 8, 4, vsize) || !Read(b, s + 12, 4, va) || !Read(b, s + 16, 4, rawSize) ||
          !Read(b, s + 20, 4, rawPtr))
        return false;
      const uint64_t span = std::max(vsize, rawSize);
      if (rva >= va && rva < va + span) {
        off = rva - va + rawPtr;
        return true;
      }
    }
    return false;
  };

  uint64_t dir, base, nNames, namesRva, namesOff, ordinalsRva, ordinalsOff;
  if (!toOffset(exportRva, dir) || !Read(b, dir + 16, 4, base) || !Read(b, dir + 24, 4, nNames) ||
      !Read(b, dir + 32, 4, namesRva) || !Read(b, dir + 36, 4, ordinalsRva))
    return std::nullopt;
  if (nNames == 0) return names;
  if (!toOffset(namesRva, namesOff) || !toOffset(ordinalsRva, ordinalsOff)) return std::nullopt;
  for (uint64_t i = 0; i < nNames; ++i) {
    uint64_t nameRva, nameOff, index;
    std::string name;
    if (!Read(b, namesOff + 4 * i, 4, nameRva) || !toOffset(nameRva, nameOff) ||
        !ReadCString(b, nameOff, name) || !Read(b, ordinalsOff + 2 * i, 2, index))
      return std::nullopt;
    names.emplace_back(static_cast<uint32_t>(base + index), name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<std::string>> ReadPe(const Bytes& b) {
  auto withOrdinals = ReadPeOrdinals(b);
  if (!withOrdinals) return std::nullopt;
  std::vector<std::string> names;
  for (auto& e : *withOrdinals) names.push_back(std::move(e.second));
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<std::string>> ReadElf(const Bytes& b) {
  if (b.size() < 0x34 || b[5] != 1) return std::nullopt;  // little-endian only
  const bool is64 = b[4] == 2;
  const uint64_t w = is64 ? 8 : 4;
  uint64_t shoff, shentsize, shnum;
  if (!Read(b, is64 ? 0x28 : 0x20, w, shoff) || !Read(b, is64 ? 0x3A : 0x2E, 2, shentsize) ||
      !Read(b, is64 ? 0x3C : 0x30, 2, shnum))
    return std::nullopt;

  struct Section {
    uint64_t type = 0, offset = 0, size = 0, link = 0, entsize = 0;
  };
  auto section = [&](uint64_t i, Section& s) {
    const uint64_t h = shoff + i * shentsize;
    return Read(b, h + 4, 4, s.type) && Read(b, h + (is64 ? 0x18 : 0x10), w, s.offset) &&
           Read(b, h + (is64 ? 0x20 : 0x14), w, s.size) && Read(b, h + (is64 ? 0x28 : 0x18), 4, s.link) &&
           Read(b, h + (is64 ? 0x38 : 0x24), w, s.entsize);
  };

  std::vector<std::string> names;
  for (uint64_t i = 0; i < shnum; ++i) {
    Section sym, str;
    if (!section(i, sym)) return std::nullopt;
    if (sym.type != 11 /* SHT_DYNSYM */) continue;
    if (sym.entsize == 0 || sym.link >= shnum || !section(sym.link, str)) return std::nullopt;
    for (uint64_t k = 1; k < sym.size / sym.entsize; ++k) {
      const uint64_t e = sym.offset + k * sym.entsize;
      uint64_t nameOff, info, shndx;
      if (!Read(b, e, 4, nameOff) || !Read(b, e + (is64 ? 4 : 12), 1, info) ||
          !Read(b, e + (is64 ? 6 : 14), 2, shndx))
        return std::nullopt;
      const uint64_t bind = info >> 4, type = info & 0xF;
      const bool global = bind == 1 || bind == 2 || bind == 10;
      const bool code_or_data = type == 1 || type == 2 || type == 10;
      if (shndx == 0 || !global || !code_or_data) continue;
      std::string name;
      if (nameOff >= str.size || !ReadCString(b, str.offset + nameOff, name)) return std::nullopt;
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadFile(const std::filesystem::path& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<std::vector<std::pair<uint32_t, std::string>>> ReadExportOrdinals(const std::filesystem::path& file) {
  bool ok;
  const Bytes b = ReadFile(file, ok);
  if (!ok || b.size() < 2 || b[0] != 'M' || b[1] != 'Z') return std::nullopt;
  return ReadPeOrdinals(b);
}

std::optional<std::vector<std::string>> ReadExportedNames(const std::filesystem::path& file) {
  bool ok;
  const Bytes b = ReadFile(file, ok);
  if (!ok) return std::nullopt;
  if (b.size() >= 2 && b[0] == 'M' && b[1] == 'Z') return ReadPe(b);
  if (b.size() >= 4 && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F') return ReadElf(b);
  return std::nullopt;
}

}  // namespace testing_support
