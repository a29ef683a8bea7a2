// Loading a shared library at run time and binding its functions by name.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Close(); }
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library at path; false when it cannot be loaded (LastError says why).  A library
  // already open is closed first.
  bool Open(const std::filesystem::path& path);
  // Loads the library at an absolute path so that the libraries it needs are looked for in its own
  // folder before anywhere else (Windows: the altered search path; Linux: the library's own
  // $ORIGIN run path).  A relative path is refused, so nothing is found through the current folder.
  bool OpenBeside(const std::filesystem::path& path);
  // The address of an exported name, or nullptr when the name is not exported or nothing is open.
  void* Symbol(const char* name) const;
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& LastError() const { return error_; }
  // True while the library at that path is loaded in the process, by whoever; loads nothing.
  static bool IsLoaded(const std::filesystem::path& path);

  // Binds an exported function to a typed pointer; false leaves fn null.
  template <typename Fn>
  bool Bind(const char* name, Fn*& fn) const {
    fn = reinterpret_cast<Fn*>(Symbol(name));
    return fn != nullptr;
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
