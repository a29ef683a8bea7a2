// Application paths and the system's paths.  The application writes every path as a wide string in
// the Windows manner, with '\' between the parts (and accepts '/').  These two calls are the only
// place where such a path meets the system: on Windows they change nothing; elsewhere '\' and '/'
// both become '/' and the text becomes UTF-8, and a path on a drive ("D:\\x") lies in the folder
// that the environment variable WS_DRIVE_<letter> names (WS_DRIVE_D=/srv/d gives /srv/d/x); a drive
// without one does not exist: no file is found or made on it.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The system path of an application path.  On posix a character that UTF-8 cannot hold (a lone
// surrogate) is written as U+FFFD, except U+DC80..U+DCFF, which stand for the single bytes
// 0x80..0xFF of a file name that is no UTF-8 (see ToAppPath).
std::filesystem::path ToNativePath(const std::wstring& appPath);

// The application path of a system path.  On posix '/' becomes '\', and each byte of the name
// that is not part of valid UTF-8 becomes U+DC00 + byte, so ToNativePath gives the same bytes back.
std::wstring ToAppPath(const std::filesystem::path& nativePath);

}  // namespace platform
