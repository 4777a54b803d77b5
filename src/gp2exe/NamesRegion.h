#pragma once

#include "model/TrackSet.h"
#include "io/ByteFile.h"

#include <string_view>

namespace circuiteer::gp2exe {

// The names region of GP2.EXE: eight lists of sixteen zero-terminated entries, slot 1 first,
// each list followed by a run of zero bytes (sixteen, and sixty-four after the last):
//   1 Circuit, 2-5 Country (four times), 6 CountryCopy,
//   7 (adjective list A) the adjective and one space, unless it goes to list B,
//   8 (adjective list B) one space and the adjective, for adjectives holding a space or an
//     apostrophe.
constexpr int kNameLists = 8;
constexpr std::size_t kGapAfterList = 16;
constexpr std::size_t kGapAfterLastList = 64;

bool AdjectiveGoesToListB(std::string_view adjective);

// The bytes an export writes from the names offset on.
io::Bytes EncodeNamesRegion(const model::TrackSet& set);

} // namespace circuiteer::gp2exe
