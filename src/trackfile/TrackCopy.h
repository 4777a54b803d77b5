#pragma once

#include "model/TrackSet.h"
#include "gp2exe/Offsets.h"
#include "io/GameChanges.h"
#include "io/GameFolder.h"
#include "trackfile/InfoBlock.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace circuiteer::trackfile {

inline const std::string kCopyError = "File copy error : Something went wrong";

// The largest file taken for a track file. The game's own are 31-59 KB and the game refuses
// anything over 62,000 bytes; a file of several megabytes is no track file at all.
constexpr std::int64_t kMaxTrackFileSize = 4LL << 20;


// A slot's track file as read for the game: its real path and content, or why it cannot be
// taken (the text starts with "Slot N: " and names the file): missing, no regular file,
// unreadable, outside 4,100 to 62,000 bytes, or without its offsets table inside the file.
struct TTrackSource {
    std::filesystem::path Path;     // where io::ResolveTrackFilePath says
    std::filesystem::path RealPath; // links resolved
    io::Bytes Content;
    std::string Problem; // empty when Content holds the track file
};
// `planned`, when given, supplies the content an earlier step of the same change gives a file.
TTrackSource ReadTrackSource(const std::string& gameDir, int slot, const std::string& trackFile,
                             const io::GameChanges* planned = nullptr);

// What the copies of the slots' track files into the game will do.
struct TTrackCopyPlan {
    int Count = 0;                     // slots whose track file is copied
    std::vector<std::pair<int, std::string>> Skipped; // slot and why, one per skipped slot
    std::vector<std::string> Problems; // reasons to write nothing at all
    // Each copied slot's game file (a real path) and its track file as the slot names it.
    std::vector<std::pair<std::filesystem::path, std::string>> Sources;
};

// Plans the copy of each slot's track file over the game's file for that slot into `changes`,
// slots 1 to 16 in that order, as if each copy finished before the next began: a slot whose
// source is a game file that an earlier slot's copy replaces gets that new content. The
// source is where io::ResolveTrackFilePath says; it is only read, its attributes included.
// A slot without a track file keeps the game's track (Skipped). For every other slot the
// season is written whole or not at all: a source that is missing, no regular file,
// unreadable, outside 4,100 to 62,000 bytes (the game loads no larger track file) or without
// its offsets table inside the file, a game file name that is empty, leads outside the game
// folder, exists in two cases or cannot be created is a problem naming the slot.
TTrackCopyPlan PlanTrackFiles(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& gameFiles,
                              const model::TrackSet& set, io::GameChanges& changes);

inline std::string TracksExportedText(int count) {
    return std::to_string(count) + "/16 tracks exported ok";
}

// "Skipped: slots 3, 5-16 (no track file), slot 4 (x.dat not found)", or empty when no slot
// was skipped.
std::string SkippedText(const TTrackCopyPlan& plan);

} // namespace circuiteer::trackfile
