#include "app/YearOperations.h"

#include "app/GameWrite.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "gp2exe/SeasonYear.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"

namespace circuiteer::app {

std::optional<std::string> ImportSeasonYear(const std::string& gameDir, model::Messages& messages) {
    if (!HasGameDir(gameDir, messages)) {
        return std::nullopt; // never a GP2.EXE of the current directory
    }
    std::optional<io::ByteFile> exe;
    try {
        // Opened for reading only: reading the year needs no write access, so a read-only
        // GP2.EXE is read like any other, and its read-only state is left as it is.
        exe.emplace(io::ByteFile::Open(io::ResolveGamePath(gameDir, gp2exe::kGp2ExeName), io::OpenMode::Read));
    } catch (const io::IoError&) {
        messages.Error(gp2exe::kGp2NotFound);
        return std::nullopt;
    }
    // The build, and with it the year's place, from the file's size now.
    const std::optional<gp2exe::TGp2Offsets> offsets = gp2exe::RecogniseGp2Exe(*exe);
    if (!offsets) {
        messages.Error("GP2.EXE (" + std::to_string(exe->Size()) +
                       " bytes) is not a version Circuiteer knows: its size matches no known build, so "
                       "the place of its season year is unknown." +
                       model::kLineBreak +
                       "Nothing was read. Use Browse on the \"General Settings\" tab to pick a known GP2.EXE.");
        return std::nullopt;
    }
    std::string year = gp2exe::ReadSeasonYear(*exe, *offsets);
    exe->Close();
    return year;
}

bool ExportSeasonYear(const std::string& gameDir, const std::string& year, model::Messages& messages,
                      const TWriteOptions& options) {
    if (!HasGameDir(gameDir, messages)) {
        return false;
    }
    GameWrite write(gameDir, options);
    std::optional<gp2exe::Gp2ExeImage> exe;
    if (write.Ready()) {
        exe = gp2exe::Gp2ExeImage::Load(write.Game(), write.problems);
    }
    if (exe) {
        try {
            // As the game settings export: a read-only GP2.EXE is the player's and is refused,
            // not made writable.
            if (io::IsReadOnly(exe->Path())) {
                write.problems.push_back(io::ReadOnlyProblem(exe->Path()));
            }
        } catch (const io::IoError& e) {
            write.problems.push_back(e.what());
        }
        const std::vector<std::string> found = gp2exe::PlanSeasonYear(exe->Content(), exe->Offsets(), year);
        write.problems.insert(write.problems.end(), found.begin(), found.end());
    } else if (const auto problem = gp2exe::SeasonYearProblem(year)) {
        write.problems.push_back(*problem);
    }
    if (!write.Check(messages)) {
        return false;
    }
    write.Changes().Replace(exe->Path(), exe->Content());
    if (write.DryRun()) {
        write.ReportDryRun(messages, {gp2exe::DescribeSeasonYearChange(
                                         gp2exe::ReadSeasonYear(exe->Original(), exe->Offsets()), year)});
        return false;
    }
    if (!write.Commit(messages)) {
        return false;
    }
    messages.Information(kYearExported);
    return true;
}

} // namespace circuiteer::app
