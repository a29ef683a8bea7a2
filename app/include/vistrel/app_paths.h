// Where the capture application keeps its files: the capture folder in the user's application-data
// folder, and the two settings files in the program's folder.  Each is built from a path the
// system gave (platform::AppDataFolder, platform::ExecutablePath); an empty result means there is
// no such place, and nothing is read from or written to it.
#pragma once

#include <string>

namespace vistrel {

// appDataFolder + "\QuivoDllDemoImg"; empty when appDataFolder is empty or the result is longer
// than kMaxFolderPath.
std::wstring CaptureFolderPath(const std::wstring& appDataFolder);

// QuivoCfg.ini: the module path cut after its last '\', then "QuivoCfg.ini"; empty when the
// module path holds no '\' or the result is longer than 259 characters.
std::wstring CfgFilePath(const std::wstring& modulePath);

// quivoconfig.ini: the module path cut at its last '\', then "\quivoconfig.ini";
// "C:\Windows\quivoconfig.ini" when the module path holds no '\'; empty when the module path is
// longer than 255 characters (it would be read cut, naming another folder).
std::wstring ConfigFilePath(const std::wstring& modulePath);

}  // namespace vistrel
