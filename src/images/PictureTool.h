#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace circuiteer::images {

// The game keeps its track pictures in one archive; the picture tool that lies beside the
// program replaces a picture in it from a bitmap or GIF file. Circuiteer never writes the
// archive itself.
inline constexpr const char* kPictureToolName = "Gp2hipic.exe";
inline constexpr const char* kPictureArchiveName = "bitmaps\\f1pcsvga.bin";

// Picture numbers in the archive: slot n's big image is picture n (1-16), its framed image
// picture n + 16 (17-32). 0 for a slot outside 1-16.
int PictureNumber(int slot, bool framed);

// The tool's four arguments, each one argument of its own (a path holding blanks stays
// whole): "-q", "#" and the picture number, the archive, the picture file.
std::vector<std::string> PictureToolArguments(int number, const std::string& archive,
                                              const std::string& picture);

// What an exit code of the tool means, in the tool's own words, or nullopt for a code it
// gives no text of its own (1, and anything above 13). 0 is "Picture exported successfully".
std::optional<std::string> PictureToolExitText(int code, int number, const std::string& picture);

// The tool in the first of `folders` that holds it (the program's folder, then the player's
// data folder): in each, the exact name first, otherwise the one name that differs from it
// only in case (archives unpacked on DOS keep upper case). The PATH is never searched.
// nullopt when no folder holds such a regular file.
std::optional<std::filesystem::path> FindPictureTool(const std::vector<std::filesystem::path>& folders);

} // namespace circuiteer::images
