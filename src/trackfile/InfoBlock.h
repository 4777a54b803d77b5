#pragma once

#include "model/Messages.h"
#include "model/TrackSet.h"

#include <filesystem>
#include <string>

namespace circuiteer::trackfile {

// What a track file's info block says about it: eleven texts, one per key, in the block's
// order. A reader sets only the fields it finds.
struct TGp2Info {
    std::string Name;
    std::string Country;
    std::string Created;
    std::string Author;
    std::string Year;
    std::string Event;
    std::string Desc;
    std::string Laps;
    std::string Slot;
    std::string Tyre;
    std::string LengthMeters;

    bool operator==(const TGp2Info&) const = default;
};

inline const std::string kCreditText =
    "Created by Track Editor written by Vorlund see (License.txt about distributing this track)";

// Reads the info block of a track file (or, without one, identifies the file by its check
// words through KnownTracks, the last matching row winning) into `info` and into the slot
// fields of `infoSlot`. Returns whether the file had a block or was a known track (InfoFound).
// Reads only; the file is not changed, its attributes included.
bool ReadTrackInfo(const std::filesystem::path& file, TGp2Info& info, model::TTrackSlot& infoSlot);

// The track selection dialog's preview of a track file: the ten shown fields of `preview`
// are cleared first, then filled from the file's head (its first 4096 bytes at most) and its
// last four bytes; nothing else of the file is read, so a folder of many track files previews
// quickly. Problems go to `messages` or leave the fields empty.
void ReadPreviewInfo(const std::filesystem::path& file, TGp2Info& preview, model::Messages& messages);

} // namespace circuiteer::trackfile
