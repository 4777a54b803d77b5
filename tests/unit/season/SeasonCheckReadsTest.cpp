#include "season/SeasonCheck.h"

#include "app/AppState.h"
#include "fixtures/Fixtures.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/NamesRegion.h"
#include "gp2exe/Recognition.h"
#include "io/GameFolder.h"

#include <gtest/gtest.h>

namespace circuiteer::season {

namespace {

using fixtures::GameCopy;
using fixtures::SandboxGame;

const SandboxGame& Template() {
    static const SandboxGame game;
    return game;
}

constexpr std::int64_t kSize = 5707881;
const gp2exe::TGp2Offsets kOffsets = *gp2exe::OffsetsForSize(kSize);

// What the export measures: GP2.EXE and its backup read whole, as an export plans them.
struct TVerdict {
    bool Read = false;
    std::vector<std::string> Problems;
};

TVerdict WholeFileVerdict(const std::string& gameDir, const model::TrackSet& set) {
    const io::GameFolder game(gameDir);
    TVerdict verdict;
    if (const std::optional<gp2exe::Gp2ExeImage> exe = gp2exe::Gp2ExeImage::Load(game, verdict.Problems)) {
        verdict.Read = true;
        verdict.Problems = gp2exe::CheckGp2Data(*exe, set, gp2exe::ReadGp2ExeBackup(game, *exe).get());
    }
    return verdict;
}

TVerdict RegionVerdict(const std::string& gameDir, const model::TrackSet& set) {
    TVerdict verdict;
    verdict.Read = gp2exe::CheckGp2DataOfGame(io::GameFolder(gameDir), set, verdict.Problems);
    return verdict;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// GP2.EXE's names region rewritten for slot 1 named "X": the region the game holds after an
// export of shorter names, shorter than the game's own.
void ShortenNamesRegion(const GameCopy& g) {
    model::TrackSet shorter = fixtures::ImportedState(g.GameDir()).Set;
    shorter.Slot(1).SetCircuit("X");
    fixtures::Poke(g / "GP2.EXE", kOffsets.NamesOffset, gp2exe::EncodeNamesRegion(shorter));
}

void KeepUntouchedExe(const GameCopy& g) {
    std::filesystem::create_directory(g / io::kBackupFolderName);
    std::filesystem::copy_file(g / "GP2.EXE", g / io::kBackupFolderName / "GP2.EXE");
}

// Bytes without a zero from the names offset to the end: the walk of the lists runs off the file.
void RunNamesOffTheEnd(const std::filesystem::path& exe) {
    fixtures::Poke(exe, kOffsets.NamesOffset, io::Bytes(static_cast<std::size_t>(kSize - kOffsets.NamesOffset), 'A'));
}

} // namespace

// The season check reads of GP2.EXE only the names regions of it and of its backup; what it
// finds is what the export finds reading both whole, word for word, and what it says of a
// GP2.EXE it cannot use is what it said when it read the whole file.
TEST(SeasonCheckReads, OfGp2ExeTheNamesRegionsFindingWhatTheWholeFileGives) {
    struct Case {
        std::string name;
        std::function<void(const GameCopy&, model::TrackSet&)> arrange;
        bool read;         // GP2.EXE is a known build that was read
        std::string text;  // a finding, in part; empty: none
    };
    const std::string fits;
    const std::vector<Case> cases = {
        {"the game as it is", [](const GameCopy&, model::TrackSet&) {}, true, fits},
        {"no GP2.EXE", [](const GameCopy& g, model::TrackSet&) { std::filesystem::remove(g / "GP2.EXE"); }, false,
         "GP2.EXE not found!"},
        {"GP2.EXE a folder",
         [](const GameCopy& g, model::TrackSet&) {
             std::filesystem::remove(g / "GP2.EXE");
             std::filesystem::create_directory(g / "GP2.EXE");
         },
         false, "GP2.EXE not found!"},
        {"GP2.EXE cut short",
         [](const GameCopy& g, model::TrackSet&) { std::filesystem::resize_file(g / "GP2.EXE", 5000000); }, false,
         "GP2.EXE (5000000 bytes) is not a version Circuiteer knows: its size matches no known build, so the places "
         "of its tables are unknown."},
        {"GP2.EXE in two cases",
         [](const GameCopy& g, model::TrackSet&) { std::filesystem::copy_file(g / "GP2.EXE", g / "gp2.exe"); }, false,
         "GP2.EXE is ambiguous: both "},
        {"names longer than the region",
         [](const GameCopy&, model::TrackSet& s) { s.Slot(1).SetCircuit("Autodromo Jose Carlos Pace"); }, true,
         " bytes, 15 more than the game's names region holds ("},
        {"a zero byte in a name",
         [](const GameCopy&, model::TrackSet& s) { s.Slot(9).SetAdjective(std::string("A\0B", 3)); }, true,
         "Slot 9: the adjective name holds a zero byte"},
        {"the game's names after shorter ones, with the untouched GP2.EXE kept",
         [](const GameCopy& g, model::TrackSet&) {
             KeepUntouchedExe(g);
             ShortenNamesRegion(g);
         },
         true, fits},
        {"the game's names after shorter ones, no backup",
         [](const GameCopy& g, model::TrackSet&) { ShortenNamesRegion(g); }, true,
         " bytes, 9 more than the game's names region holds ("},
        {"a backup of another size does not count",
         [](const GameCopy& g, model::TrackSet&) {
             KeepUntouchedExe(g);
             ShortenNamesRegion(g);
             std::filesystem::resize_file(g / io::kBackupFolderName / "GP2.EXE", kSize - 1);
         },
         true, " bytes, 9 more than the game's names region holds ("},
        {"a backup that is a folder does not count",
         [](const GameCopy& g, model::TrackSet&) {
             ShortenNamesRegion(g);
             std::filesystem::create_directories(g / io::kBackupFolderName / "GP2.EXE");
         },
         true, " bytes, 9 more than the game's names region holds ("},
        {"a names region longer than a block of the reading",
         [](const GameCopy& g, model::TrackSet& s) {
             io::Bytes region(5000, 'A'); // slot 1's circuit, 5000 characters longer
             const io::Bytes names = gp2exe::EncodeNamesRegion(s);
             region.insert(region.end(), names.begin(), names.end());
             fixtures::Poke(g / "GP2.EXE", kOffsets.NamesOffset, region);
         },
         true, fits},
        {"names that run off the end leave no room",
         [](const GameCopy& g, model::TrackSet&) { RunNamesOffTheEnd(g / "GP2.EXE"); }, true,
         "more than the game's names region holds (0 bytes)."},
        {"names that run off the end, the backup's region counts",
         [](const GameCopy& g, model::TrackSet&) {
             KeepUntouchedExe(g);
             RunNamesOffTheEnd(g / "GP2.EXE");
         },
         true, fits},
        {"a backup whose names run off the end counts for nothing",
         [](const GameCopy& g, model::TrackSet&) {
             KeepUntouchedExe(g);
             RunNamesOffTheEnd(g / io::kBackupFolderName / "GP2.EXE");
             ShortenNamesRegion(g);
         },
         true, " bytes, 9 more than the game's names region holds ("},
    };
    for (const Case& c : cases) {
        GameCopy game(Template().Path());
        app::AppState state = fixtures::ImportedState(game.GameDir());
        c.arrange(game, state.Set);

        const TVerdict region = RegionVerdict(game.GameDir(), state.Set);
        const TVerdict whole = WholeFileVerdict(game.GameDir(), state.Set);
        EXPECT_EQ(region.Read, whole.Read) << c.name;
        EXPECT_EQ(region.Problems, whole.Problems) << c.name;
        EXPECT_EQ(region.Read, c.read) << c.name;
        if (c.text.empty()) {
            EXPECT_TRUE(region.Problems.empty()) << c.name << "\n" << Joined(region.Problems);
        } else {
            ASSERT_EQ(region.Problems.size(), 1u) << c.name << "\n" << Joined(region.Problems);
            EXPECT_NE(region.Problems[0].find(c.text), std::string::npos) << c.name << "\n" << region.Problems[0];
        }

        // The season check says each of them once, as an error of the season about GP2.EXE.
        const TSeasonCheck check = CheckSeason(game.GameDir(), state.Gp2TrackFiles, state.Set);
        std::vector<std::string> aboutExe;
        for (const TFinding& f : check.Findings) {
            if (f.Slot == 0 && f.File == "GP2.EXE") {
                EXPECT_EQ(f.Level, Severity::Error) << c.name;
                aboutExe.push_back(f.Text);
            }
        }
        EXPECT_EQ(aboutExe, region.Problems) << c.name;
    }
}

// Every track of the sandbox names the pit crew's JAM: looked for once, it is still missing
// for each of them, in each slot's own finding.
TEST(SeasonCheckReads, EachJamOnceYetAJamManyTracksNameIsMissingForEachOfThem) {
    GameCopy game(Template().Path());
    const app::AppState state = fixtures::ImportedState(game.GameDir());
    std::filesystem::remove(game / "gamejams" / "pitcrew.jam");
    const TSeasonCheck check = CheckSeason(game.GameDir(), state.Gp2TrackFiles, state.Set);
    ASSERT_EQ(check.Findings.size(), 16u);
    for (int n = 1; n <= 16; ++n) {
        const TFinding& f = check.Findings.at(static_cast<std::size_t>(n - 1));
        EXPECT_EQ(f.Level, Severity::Warning);
        EXPECT_EQ(f.Slot, n);
        EXPECT_NE(f.Text.find("Slot " + std::to_string(n) + ": "), std::string::npos) << f.Text;
        EXPECT_NE(f.Text.find("needs the JAM file gamejams\\pitcrew.jam, which the game folder lacks."),
                  std::string::npos)
            << f.Text;
    }
}

} // namespace circuiteer::season
