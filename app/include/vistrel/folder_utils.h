// The capture application's folder helpers, over wide paths written with '\' (or '/').  A path
// longer than kMaxFolderPath characters is not used: such a folder does not exist for them, is
// not made and is not emptied.
#pragma once

#include <cstddef>
#include <string>

namespace vistrel {

// The longest path the helpers take (a buffer of 260 characters with its terminator).
constexpr std::size_t kMaxFolderPath = 259;

// True when the path (one trailing '\' or '/' allowed) names a folder, or a link to one.
bool FolderExists(const std::wstring& path);

// Makes the folder with every missing parent, outermost first.  True when the folder is there
// afterwards.  False when a parent is a file, when a file has the folder's name, or when a
// creation fails; it never retries a creation more than once.
bool CreateFolderTree(const std::wstring& path);

// Deletes every file of the folder's tree, read-only ones too; subfolders stay, emptied, and with
// remove set they and the folder itself are removed.  Entries whose names begin with '.' are kept.
// A link (symbolic link, junction) is left as it is and never followed, whether it is an entry or
// the folder itself.  An empty path does nothing.  Failures are not reported: always true.
bool EmptyFolder(const std::wstring& path, bool remove);

// Turns every '/' into '\'; the number of characters replaced.
std::size_t ToBackslashes(std::wstring& path);

// Cuts the run of '\' at the end.
void StripTrailingBackslashes(std::wstring& path);

}  // namespace vistrel
