#pragma once

#include "app/GameOperations.h"
#include "model/Messages.h"

#include <optional>
#include <string>

namespace circuiteer::app {

// The season year dialog's Import: the four bytes at YearOffset of GP2.EXE, each as one
// character, digits or not, at the offset of the build the file is now. nullopt after
// "GP2.EXE not found!" (no game directory, or the file cannot be opened) or after saying that
// the file is of no known build (nothing is read then). Reading needs no write access: a
// read-only GP2.EXE is read like any other and stays read-only.
std::optional<std::string> ImportSeasonYear(const std::string& gameDir, model::Messages& messages);

// The season year dialog's Export: writes `year` at YearOffset of GP2.EXE as one writing
// operation on the game (lock, checks, one transaction, GP2.EXE backed up before its first
// change), then "Data exported successfully". Refused, with every reason and nothing written:
// a year that is not four digits from 1900 to 2100, four bytes at YearOffset that are not
// ASCII digits now, a GP2.EXE that is missing, of no known build or read-only. Returns
// whether it wrote; a dry run reports "GP2.EXE: year 1994 -> 1996" and writes nothing.
bool ExportSeasonYear(const std::string& gameDir, const std::string& year, model::Messages& messages,
                      const TWriteOptions& options = {});

inline const std::string kYearExported = "Data exported successfully";

} // namespace circuiteer::app
