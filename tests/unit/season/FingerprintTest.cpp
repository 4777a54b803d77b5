// The season fingerprint: the same season gives the same code whatever folder, file-name case
// or past export it comes from; every change the game would notice changes it and is named;
// another player's garbled text is refused naming the part that cannot be read.
#include "season/Fingerprint.h"

#include "app/AppState.h"
#include "app/GameOperations.h"
#include "app/MainOperations.h"
#include "fixtures/Fixtures.h"
#include "gamestate/GameSettingsFile.h"
#include "gamestate/StateFile.h"
#include "gp2exe/Gp2Data.h"
#include "gp2exe/Recognition.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace circuiteer;
using circuiteer::fixtures::GameCopy;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::SandboxGame;

namespace {

using Strings = std::vector<std::string>;

// The offsets for the size of executable the sandbox writes by default. They are looked up once
// and shared; the dereference relies on that size being a known build.
const gp2exe::TGp2Offsets& Offsets() {
    static const gp2exe::TGp2Offsets offsets = *gp2exe::OffsetsForSize(sandbox::TSandboxOptions{}.ExeSize);
    return offsets;
}

// The first place at or after `from` where `file` holds `text`.
std::int64_t Find(const std::filesystem::path& file, const std::string& text, std::int64_t from) {
    // The search starts at from, which must lie within the file. Starting at a table's own offset
    // keeps an equal text earlier in the executable from being taken for the entry.
    const io::Bytes content = io::ReadWholeFile(file);
    const auto it = std::search(content.begin() + from, content.end(), text.begin(), text.end());
    // Throwing stops the test here. A returned end position would let a later Poke write at the
    // end of the file instead of into the table.
    if (it == content.end()) {
        throw std::runtime_error("'" + text + "' not found in " + file.string());
    }
    return it - content.begin();
}

// An offset outside the file makes at() throw. That includes a negative one, which the cast turns
// into a huge index.
std::uint8_t ByteAt(const std::filesystem::path& file, std::int64_t at) {
    return io::ReadWholeFile(file).at(static_cast<std::size_t>(at));
}

// Changes one byte of a file to another value.
void Flip(const std::filesystem::path& file, std::int64_t at) {
    // XOR with 1 gives a different value whatever the byte was, so a test need not know the old
    // content: 71 becomes 70, and 70 becomes 71. Flipping the same byte twice restores it.
    fixtures::Poke(file, at, {static_cast<std::uint8_t>(ByteAt(file, at) ^ 0x01)});
}

// Reads the folder afresh on each call, so a test sees the changes it has just made on disk. The
// slash is added because the game folder is passed as text with its separator at the end.
season::TFingerprint FingerprintOf(const std::filesystem::path& game) {
    return season::Fingerprint(season::ReadInstalledSeason(game.string() + "/"));
}

// Builds the state of a user who has opened this game and imported everything from it. The offsets
// are detected first because reading the track file list takes them as input. Messages are
// collected but not checked here, so a failed import would only show in the test that uses the
// state.
app::AppState StateFor(const std::filesystem::path& game) {
    app::AppState state;
    state.Config.GameDir = game.string() + "/";
    RecordingMessages quiet;
    gp2exe::DetectGp2Version(state.GameDir(), state.Gp2Offsets, quiet);
    gp2exe::ReadGp2TrackFiles(state.GameDir(), state.Gp2Offsets, state.Gp2TrackFiles);
    app::NewTrackSet(state);
    app::ImportAll(state, quiet);
    return state;
}

// Export All, going on past the season check's warnings (a flipped byte leaves a track's
// check words wrong).
void ExportAll(app::AppState& state) {
    // ASSERT leaves only this helper, not the test that called it. The failure is still recorded,
    // but the caller's next lines run.
    RecordingMessages messages;
    app::TWriteOptions options;
    options.Warnings = app::TWarningAnswer::Accept;
    const bool written = app::ExportAll(state, messages, {}, options).Written;
    // The text after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    ASSERT_TRUE(messages.Errors().empty()) << messages.Errors().front();
    ASSERT_TRUE(written);
}

// One base game shared by the tests that copy it.
const SandboxGame& Base() {
    // Built on first use and kept until the program ends. Tests that change files must work on a
    // GameCopy of it, or later tests would start from an altered game.
    static const SandboxGame game;
    return game;
}

} // namespace

TEST(Fingerprint, TheSameSeasonInFoldersOfOtherNameCasesGivesTheSameCodeAndReadingWritesNothing) {
    GameCopy other(Base().Path());
    // The other player's folder: every name in another case, the list's entries as well.
    std::filesystem::rename(other / "circuits", other / "CIRCUITS");
    // The folder already has its new name at this point, so both paths go through CIRCUITS.
    std::filesystem::rename(other / "CIRCUITS" / "f1ct07.dat", other / "CIRCUITS" / "F1Ct07.DAT");
    std::filesystem::rename(other / "GP2.EXE", other / "gp2.exe");
    std::filesystem::rename(other / "f1gstate.sav", other / "F1GSTATE.SAV");
    // The search uses the executable's new name, and the replacement below has the same length as
    // the entry, so the neighbouring entries stay where they are.
    const std::int64_t entry = Find(other / "gp2.exe", "circuits\\f1ct02.dat", Offsets().TrackFilesOffset);
    fixtures::Poke(other / "gp2.exe", entry, fixtures::BytesOf("CIRCUITS\\F1CT02.DAT"));

    // Both fingerprints are taken between the two snapshots, so a file created, changed or removed
    // by reading the second folder would show up.
    const auto before = fixtures::Snapshot(other.Path());
    const season::TFingerprint mine = FingerprintOf(Base().Path());
    const season::TFingerprint theirs = FingerprintOf(other.Path());
    EXPECT_TRUE(fixtures::Snapshot(other.Path()) == before);

    EXPECT_EQ(theirs.Full, mine.Full);
    // The list still says circuits\f1ct07.dat while the disk holds CIRCUITS/F1Ct07.DAT, so finding
    // the track needs a lookup that ignores case in the folder and in the file name.
    EXPECT_TRUE(season::ReadInstalledSeason(other.GameDir()).Slot(7).TrackFound);
    const season::TFingerprintComparison comparison = season::CompareFingerprint(mine, theirs.Full);
    EXPECT_TRUE(comparison.Match()) << comparison.ParseError;
    // The shape players read out: twelve code letters in three groups, the version first.
    EXPECT_EQ(mine.Code.size(), 14u);
    // Three groups of four letters and two dashes make 14 characters, with the dashes at indexes 4
    // and 9.
    EXPECT_EQ(mine.Code[4], '-');
    EXPECT_EQ(mine.Code[9], '-');
    EXPECT_TRUE(mine.Full.starts_with("GP2FP2 " + mine.Code + " s1="));
}

TEST(Fingerprint, BytesALongerNameOfAnEarlierExportLeftBehindDoNotCount) {
    // One copy is exported to twice, the other once, and both end with the same set. Only what the
    // longer first export left behind can then set the executables apart.
    GameCopy twice(Base().Path());
    GameCopy once(Base().Path());
    app::AppState first = StateFor(twice.Path());
    first.Set.Slot(1).SetCircuit("Autodromo J. Carlos Pace"); // made room for by short countries
    for (model::TTrackSlot& slot : first.Set.Slots) {
        slot.SetCountry("C");
    }
    ExportAll(first);
    // The second season's names take far less room than the first's: the first's tail stays
    // behind the new region's end.
    model::TrackSet shorter = first.Set;
    for (model::TTrackSlot& slot : shorter.Slots) {
        slot.SetCircuit("X");
    }
    first.Set = shorter;
    ExportAll(first);
    app::AppState direct = StateFor(once.Path());
    direct.Set = shorter;
    ExportAll(direct);

    // Guards the test itself: if the executables were equal there would be no leftovers, and the
    // two checks below would pass without proving anything.
    ASSERT_FALSE(io::ReadWholeFile(twice / "GP2.EXE") == io::ReadWholeFile(once / "GP2.EXE"));
    EXPECT_TRUE(season::ReadInstalledSeason(twice.GameDir()) == season::ReadInstalledSeason(once.GameDir()));
    EXPECT_EQ(FingerprintOf(twice.Path()).Full, FingerprintOf(once.Path()).Full);
}

// Each change the game would notice changes the code, and a comparison names exactly the slot
// and the table it lies in; changes the game does not share between players change nothing.
TEST(Fingerprint, EachChangeIsNamedExactlyAndWhatPlayersMayDifferInIsLeftOut) {
    const auto exe = [](const GameCopy& g) { return g / "GP2.EXE"; };
    const auto sav = [](const GameCopy& g) { return g / "f1gstate.sav"; };
    // Returns the offset of the match after skip earlier ones; each further search starts one byte
    // past the last match. With skip 2 it gives the third occurrence. It counts matches of the
    // text and not lists, so a name that also occurs inside another one would shift the result.
    const auto names = [](const GameCopy& g, const std::string& text, int skip) {
        std::int64_t at = Offsets().NamesOffset;
        for (int k = 0; k <= skip; ++k) {
            at = Find(g / "GP2.EXE", text, k == 0 ? at : at + 1);
        }
        return at;
    };
    // Each case changes a fresh copy of the base game. The named list is compared as a whole, so
    // its order counts: the slot comes first, then the table.
    struct Case {
        const char* what;
        std::function<void(const GameCopy&)> change;
        Strings named; // empty: the code stays
    };
    // Offsets into the tables count from slot 1 at zero: slot 3's laps are at LapsOffset + 2, and
    // slot 9's two-byte tyre wear is at 2 * 8. Laps are stored both in their own table and in the
    // third byte of each length record, and a change in either place has to be reported under the
    // laps table.
    const Case cases[] = {
        {"a byte of slot 7's track file", [](const GameCopy& g) { Flip(g / "circuits" / "f1ct07.dat", 5000); },
         {"slot 7"}},
        // The game takes the opposition's level from the season year.
        {"the season year",
         [&](const GameCopy& g) { fixtures::Poke(exe(g), Offsets().YearOffset, fixtures::BytesOf("1991")); },
         {"settings table"}},
        {"a byte of slot 7's track file the game does not read",
         [](const GameCopy& g) { Flip(g / "circuits" / "f1ct07.dat", 10); }, {"slot 7"}},
        {"slot 7's track file missing",
         [](const GameCopy& g) { std::filesystem::remove(g / "circuits" / "f1ct07.dat"); }, {"slot 7"}},
        {"slot 3's laps", [&](const GameCopy& g) { Flip(exe(g), Offsets().LapsOffset + 2); }, {"slot 3", "laps table"}},
        {"slot 3's lap count in its length record",
         [&](const GameCopy& g) { Flip(exe(g), gp2exe::LengthRecordOffset(Offsets(), 3) + 2); },
         {"slot 3", "laps table"}},
        {"slot 5's length",
         [&](const GameCopy& g) { Flip(exe(g), gp2exe::LengthRecordOffset(Offsets(), 5) + 1); },
         {"slot 5", "lengths table"}},
        {"slot 9's tyre wear", [&](const GameCopy& g) { Flip(exe(g), gp2exe::kTyreWearOffset + 2 * 8); },
         {"slot 9", "tyre wear table"}},
        {"slot 12's circuit name",
         [&](const GameCopy& g) {
             // The circuit name is read from the copy itself, so the case does not depend on which
             // circuit slot 12 holds. Flipping its first letter keeps the length, so the names
             // behind it do not move.
             const std::string circuit = season::ReadInstalledSeason(g.GameDir()).Slot(12).Circuit();
             Flip(exe(g), names(g, circuit, 0));
         },
         {"slot 12", "names table"}},
        {"slot 2's country in the third of its four lists",
         [&](const GameCopy& g) {
             // Names[1] is the country. Only its first letter is overwritten, which leaves the
             // other three lists as they were: a fingerprint that looked at a single list could
             // miss this.
             const std::string country = season::ReadInstalledSeason(g.GameDir()).Slot(2).Names[1];
             fixtures::Poke(exe(g), names(g, country, 2), fixtures::BytesOf("Q"));
         },
         {"slot 2", "names table"}},
        {"slot 4's entry of the track file list (a file of the same bytes)",
         [&](const GameCopy& g) {
             // The copy has the same bytes as the original, so the track's content cannot cause
             // the difference. Only the changed name in the list can.
             std::filesystem::copy_file(g / "circuits" / "f1ct04.dat", g / "circuits" / "x1ct04.dat");
             fixtures::Poke(exe(g), Find(exe(g), "circuits\\f1ct04.dat", Offsets().TrackFilesOffset),
                            fixtures::BytesOf("circuits\\x1ct04.dat"));
         },
         {"slot 4", "track file list"}},
        {"FuelQual", [&](const GameCopy& g) { Flip(exe(g), gamestate::SettingsOffset::FuelQual); }, {"settings table"}},
        {"FuelPrac", [&](const GameCopy& g) { Flip(exe(g), gamestate::SettingsOffset::FuelPrac); }, {"settings table"}},
        {"QuickRaceLength",
         [&](const GameCopy& g) { Flip(sav(g), gamestate::StateFile::QuickRaceLengthOffset); }, {"settings table"}},
        {"MultiplayerTurns",
         [&](const GameCopy& g) { Flip(sav(g), gamestate::StateFile::MultiplayerTurnsOffset); }, {"settings table"}},
        // Each player's own.
        {"an aid mask", [&](const GameCopy& g) { Flip(exe(g), gamestate::SettingsOffset::AidMasks + 2); }, {}},
        {"the fuel load display switch",
         [&](const GameCopy& g) { fixtures::Poke(exe(g), gamestate::SettingsOffset::FuelLoadPatch, {0xEB}); }, {}},
        {"the records switch",
         [&](const GameCopy& g) {
             // Both places are patched together, so the case stands for the switch as a whole and
             // not for half of it.
             fixtures::Poke(exe(g), gamestate::SettingsOffset::RecordsPatchA, {0x90, 0x90});
             fixtures::Poke(exe(g), gamestate::SettingsOffset::RecordsPatchB, {0x90, 0x90});
         },
         {}},
        {"a lap record in f1gstate.sav", [&](const GameCopy& g) { Flip(sav(g), gamestate::StateFile::RecordsOffset + 5); },
         {}},
        {"the case of a track file list entry",
         [&](const GameCopy& g) {
             fixtures::Poke(exe(g), Find(exe(g), "circuits\\f1ct02.dat", Offsets().TrackFilesOffset),
                            fixtures::BytesOf("Circuits\\F1CT02.Dat"));
         },
         {}},
        {"a byte beyond the names region's end",
         [&](const GameCopy& g) {
             // The region's size is measured in this copy, because its end depends on how long the
             // stored names are. Offset plus size is the first byte that no longer belongs to it.
             const auto end = Offsets().NamesOffset +
                              static_cast<std::int64_t>(gp2exe::MeasureNamesRegion(io::ReadWholeFile(exe(g)),
                                                                                   Offsets().NamesOffset));
             fixtures::Poke(exe(g), end, fixtures::BytesOf("leftover"));
         },
         {}},
        {"a file of the game no slot names", [](const GameCopy& g) { fixtures::WriteBytes(g / "circuits" / "f1ct17.dat", {1}); },
         {}},
    };
    // Computed once, since the base game does not change while the cases run on their copies.
    const season::TFingerprint base = FingerprintOf(Base().Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameCopy game(Base().Path());
        c.change(game);
        const season::TFingerprint changed = FingerprintOf(game.Path());
        // The main code has to change exactly when the case names something, so one line covers
        // both the cases that count and those that must be ignored.
        EXPECT_EQ(changed.Code != base.Code, !c.named.empty());
        const season::TFingerprintComparison comparison = season::CompareFingerprint(changed, base.Full);
        // Checked apart from the differences, because a text that cannot be read also comes back
        // with an empty list of them.
        EXPECT_EQ(comparison.ParseError, "");
        EXPECT_EQ(comparison.Differences, c.named);
        // Either side finds the same.
        EXPECT_EQ(season::CompareFingerprint(base, changed.Full).Differences, c.named);
    }
}

TEST(Fingerprint, AMissingTrackFileIsAFindingOfItsSlotNotAnError) {
    GameCopy game(Base().Path());
    std::filesystem::remove(game / "circuits" / "f1ct11.dat");
    const season::TSeason season = season::ReadInstalledSeason(game.GameDir());
    EXPECT_FALSE(season.Slot(11).TrackFound);
    EXPECT_NE(season.Slot(11).TrackProblem.find("circuits\\f1ct11.dat"), std::string::npos) << season.Slot(11).TrackProblem;
    EXPECT_TRUE(season.Slot(10).TrackFound);
    // An empty file is something else than none.
    fixtures::WriteBytes(game / "circuits" / "f1ct11.dat", {});
    // The season variable was read while the file was missing and is not refreshed, so this
    // compares "empty" on disk with "missing" in memory. Slot 11 has index 10 in SlotCodes.
    EXPECT_NE(FingerprintOf(game.Path()).SlotCodes[10], season::Fingerprint(season).SlotCodes[10]);
}

TEST(Fingerprint, AGameThatCannotBeReadIsRefusedNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(const GameCopy&)> breakIt;
        std::string says;
    };
    // Each case breaks one thing and leaves the rest intact, so the message can only come from
    // that one. 5707880 is one byte less than the size of the sandbox's executable, which shows
    // that a near miss is not accepted as a known build.
    const Case cases[] = {
        {"no GP2.EXE", [](const GameCopy& g) { std::filesystem::remove(g / "GP2.EXE"); }, "GP2.EXE not found"},
        {"GP2.EXE of no known build", [](const GameCopy& g) { std::filesystem::resize_file(g / "GP2.EXE", 5707880); },
         "GP2.EXE (5707880 bytes)"},
        {"no f1gstate.sav", [](const GameCopy& g) { std::filesystem::remove(g / "f1gstate.sav"); }, "F1GSTATE.SAV"},
        {"a short f1gstate.sav", [](const GameCopy& g) { std::filesystem::resize_file(g / "f1gstate.sav", 100); },
         "f1gstate.sav is 100 bytes long"},
        {"a track file list that is not there",
         [](const GameCopy& g) { fixtures::Poke(g / "GP2.EXE", Offsets().TrackFilesOffset, {1}); },
         "track file list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameCopy game(Base().Path());
        c.breakIt(game);
        const std::string error = fixtures::ErrorOf([&] { season::ReadInstalledSeason(game.GameDir()); });
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(Fingerprint, AGarbledTextIsRefusedNamingThePartThatCannotBeRead) {
    const season::TFingerprint mine = FingerprintOf(Base().Path());
    // Starts from the valid text each time and replaces the first occurrence, so a case carries a
    // single fault. EXPECT is used because ASSERT cannot stand in a function that returns a value;
    // if the text is not found, replace() throws.
    const auto replaced = [&mine](const std::string& from, const std::string& to) {
        std::string text = mine.Full;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string s7 = "s7=" + mine.SlotCodes[6];
    // The leading blank belongs to the piece, so replacing it with nothing removes the whole entry
    // and leaves no double blank. TableCodes[1] is the laps code, as names come first.
    const std::string s12 = " s12=" + mine.SlotCodes[11];
    const std::string laps = " laps=" + mine.TableCodes[1];
    // Some cases also fix which complaint wins. Putting s3 in place of s12 leaves slot 12 missing
    // and gives slot 3 twice, and the repeated slot is the one reported.
    const std::pair<std::string, std::string> cases[] = {
        {"", "the text does not start with GP2FP2"},
        {"K7Q4-M2XD-9PLA s1=ABCD", "the text does not start with GP2FP2"},
        {replaced("GP2FP2", "GP2FP3"), "another kind ('GP2FP3')"},
        // A line of the version that left the season year out.
        {replaced("GP2FP2", "GP2FP1"), "a fingerprint of an earlier Circuiteer ('GP2FP1'), which leaves the season year out"},
        {"GP2FP2", "the main code"},
        {replaced(mine.Code, "s1=ABCD"), "the main code"},
        {replaced(mine.Code, "K7Q4-M2XD-9PL!"), "the main code 'K7Q4-M2XD-9PL!' holds a character that is no code letter ('!'"},
        {replaced(mine.Code, "K7Q4-M2XD-9PL"), "the main code 'K7Q4-M2XD-9PL' is 11 code letters long, not 12"},
        {replaced(s7, "s7=A!"), "slot 7's code 'A!' holds a character that is no code letter ('!'"},
        {replaced(s7, "s7=AB0D"), "slot 7's code 'AB0D' holds a character that is no code letter ('0'"},
        {replaced(s7, "s7=ABC"), "slot 7's code 'ABC' is 3 code letters long, not 4"},
        {replaced(s7, "s7="), "slot 7's code '' is 0 code letters long"},
        {replaced(s12, ""), "slot 12 is missing"},
        {replaced(laps, ""), "the laps table is missing"},
        {replaced(s12, " s3=ABCD"), "slot 3 is given twice"},
        {mine.Full + " s17=ABCD", "'s17=ABCD' names no slot"},
        {mine.Full + " s0=ABCD", "'s0=ABCD' names no slot"},
        {mine.Full + " hello", "'hello' is no part of a fingerprint"},
    };
    for (const auto& [text, says] : cases) {
        SCOPED_TRACE(text);
        const season::TFingerprintComparison comparison = season::CompareFingerprint(mine, text);
        EXPECT_FALSE(comparison.Match());
        EXPECT_NE(comparison.ParseError.find(says), std::string::npos) << comparison.ParseError;
        // A text that cannot be read must not match, but must not list differences either: nothing
        // can be said about slots that were not understood.
        EXPECT_TRUE(comparison.Differences.empty());
    }
}

TEST(Fingerprint, ATextAsPlayersPasteItIsRead) {
    const season::TFingerprint mine = FingerprintOf(Base().Path());
    std::string lower = mine.Full;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    std::string spread;
    for (const char c : mine.Full) {
        // Every single blank becomes a run of blanks, a tab and a line break, as mail and chat
        // programs may wrap a long line.
        spread += c == ' ' ? std::string(" \t\r\n  ") : std::string(1, c);
    }
    std::string undashed = mine.Full;
    // Without its dashes the main code is one run of 12 letters, which must read the same as the
    // grouped form.
    std::erase(undashed, '-');
    for (const std::string& text : {lower, "\n  " + spread + " \r\n", undashed}) {
        const season::TFingerprintComparison comparison = season::CompareFingerprint(mine, text);
        EXPECT_TRUE(comparison.Match()) << text << ": " << comparison.ParseError;
    }
    // A main code that differs while every part agrees is still a difference.
    std::string other = mine.Full;
    // "GP2FP2 " takes seven characters, so index 7 is the first letter of the main code. The
    // choice between 2 and 3 makes sure that it really changes and is still a code letter.
    other[7] = other[7] == '2' ? '3' : '2';
    EXPECT_EQ(season::CompareFingerprint(mine, other).Differences.size(), 1u);
}

// The serialisation is what players' different versions of Circuiteer must agree on: a small
// season's code, worked out by hand from the documented form (fields of a four-byte length and
// their bytes, SHA-256, five bits per code letter).
TEST(Fingerprint, TheCodeFollowsTheDocumentedForm) {
    // Slots 2 to 16 keep their default values and share the code JYCY, so a slot's number is not
    // part of its own code. Four letters of five bits carry 20 bits of a digest, and the main
    // code's twelve letters have room for 60.
    season::TSeason season;
    season.Slot(1).Names[0] = "Interlagos";
    season.Slot(1).Laps = 71;
    season.Slot(1).RecordLaps = 71;
    season.Slot(1).Length = 4325;
    season.Slot(1).TyreWear = 500;
    season.Slot(1).TrackFileName = "circuits\\f1ct01.dat";
    season.Slot(1).TrackFound = true;
    season.Slot(1).Track = fixtures::BytesOf("abc");
    season.Settings = {7, 12, 30, 2, "1994"};
    const season::TFingerprint fp = season::Fingerprint(season);
    // A changed value here means that players on different versions would get different codes for
    // the same season, even if every other test still passes.
    EXPECT_EQ(fp.Full, "GP2FP2 GBV6-6E68-WVCR s1=NCVB s2=JYCY s3=JYCY s4=JYCY s5=JYCY s6=JYCY s7=JYCY "
                       "s8=JYCY s9=JYCY s10=JYCY s11=JYCY s12=JYCY s13=JYCY s14=JYCY s15=JYCY s16=JYCY "
                       "names=F5PD laps=UWZD lengths=JJAJ tyrewear=V2ED trackfiles=CEWG settings=XVWL");
}

TEST(SeasonOfSet, IsTheSeasonTheGameHoldsAfterExportAllAndWritesNothing) {
    GameCopy game(Base().Path());
    fixtures::TempDir elsewhere;
    app::AppState state = StateFor(game.Path());
    // A track of the player's own, a slot keeping the game's track, a slot whose source is a
    // game file an earlier slot's copy replaces, new names, tables and settings.
    std::filesystem::copy_file(game / "circuits" / "f1ct09.dat", elsewhere / "mine.dat");
    // The flipped byte makes this track differ from the game's own ones, so it can be recognised
    // wherever it ends up.
    Flip(elsewhere / "mine.dat", 6000);
    // The full path has to fit the 255 characters of the slot's text field, as Assign cuts off the
    // rest.
    state.Set.Slot(1).TrackFile.Assign((elsewhere / "mine.dat").string());
    state.Set.Slot(5).TrackFile.Assign("");
    // Names the game file that slot 1's own track is copied over, so the result depends on the
    // slots being handled in order.
    state.Set.Slot(6).TrackFile.Assign("circuits\\f1ct01.dat");
    state.Set.Slot(2).SetCircuit("Somewhere Else");
    state.Set.Slot(3).Laps = 44;
    state.Set.Slot(4).Length = 3333;
    state.Set.Slot(8).TyreWear = 777;
    state.GameSettings.FuelQual = 55;
    state.GameSettings.QuickRaceLength = 80;
    state.GameSettings.MultiplayerTurns = 5;

    const auto before = fixtures::Snapshot(game.Path());
    const season::TSeason planned = season::SeasonOfSet(game.GameDir(), state.Set, state.GameSettings);
    EXPECT_TRUE(fixtures::Snapshot(game.Path()) == before);
    // Without this check the final comparison could pass for a set that changes nothing.
    ASSERT_FALSE(planned == season::ReadInstalledSeason(game.GameDir()));
    // Slot 6 must get slot 1's new track and not the old content of f1ct01.dat, because by the
    // time slot 6 is copied that file has been replaced.
    EXPECT_TRUE(planned.Slot(6).Track == io::ReadWholeFile(elsewhere / "mine.dat"));

    ExportAll(state);
    const season::TSeason installed = season::ReadInstalledSeason(game.GameDir());
    // Compares the prediction with what the real export left on disk, so a change to the export
    // that SeasonOfSet does not follow fails here.
    EXPECT_TRUE(planned == installed);
    EXPECT_EQ(season::Fingerprint(planned).Full, season::Fingerprint(installed).Full);
}

TEST(SeasonOfSet, ASetTheExportWouldRefuseIsRefusedNamingTheSlot) {
    GameCopy game(Base().Path());
    app::AppState state = StateFor(game.Path());
    // The other slots stay valid, so the message has to point at slot 13 and repeat the path as
    // the set holds it.
    state.Set.Slot(13).TrackFile.Assign("circuits\\nothere.dat");
    const std::string error =
        fixtures::ErrorOf([&] { season::SeasonOfSet(game.GameDir(), state.Set, state.GameSettings); });
    EXPECT_NE(error.find("Slot 13: circuits\\nothere.dat not found"), std::string::npos) << error;
}

// ---- Under GP2Lap --------------------------------------------------------------------------

namespace {

// A copy of the base game whose gp2lap.cfg is `cfg`, with tracks\phx.dat a track file of its
// own (slot 5's with a byte of its data changed).
struct Gp2LapGame {
    explicit Gp2LapGame(const std::string& cfg) : game(Base().Path()) {
        std::filesystem::create_directory(game / "tracks");
        std::filesystem::copy_file(game / "circuits" / "f1ct05.dat", game / "tracks" / "phx.dat");
        Flip(game / "tracks" / "phx.dat", 5000);
        fixtures::WriteBytes(game / "gp2lap.cfg", fixtures::BytesOf(cfg));
    }
    GameCopy game;
};

const std::string kRedirect4 = "[GP2Lap]\r\nf1ct04=\"tracks\\phx.dat\"\r\nCatchTrackInfos = 1\r\n";

} // namespace

// What GP2Lap ignores in gp2lap.cfg leaves the code; a gp2lap.cfg that loads the game's own files
// gives the code of a game without one.
TEST(Fingerprint, UnderGp2LapWhatGp2LapIgnoresLeavesTheCode) {
    const season::TFingerprint redirected = FingerprintOf(Gp2LapGame(kRedirect4).game.Path());
    const std::pair<const char*, std::string> same[] = {
        {"comments and other sections",
         "; GP2Lap\r\n[Other]\r\nf1ct01=unquoted\r\n[GP2Lap]\r\n# f1ct04=\"circuits\\f1ct04.dat\"\r\n"
         "f1ct04=\"tracks\\phx.dat\"\r\nf1ct04=\"tracks\\second.dat\"\r\nCatchTrackInfos = 1\r\n"},
        {"the keys' case and blanks, LF line ends", "  F1CT04 \t=  \"tracks\\phx.dat\"\ncatchtrackinfos=1\n"},
        {"the name's case and separators", "f1ct04=\"TRACKS/PHX.DAT\"\n"},
        {"an over-long name elsewhere, taken as the default", kRedirect4 + "f1ct09=\"" + std::string(191, 'x') + "\"\r\n"},
    };
    for (const auto& [what, cfg] : same) {
        SCOPED_TRACE(what);
        EXPECT_EQ(FingerprintOf(Gp2LapGame(cfg).game.Path()).Full, redirected.Full);
    }
    // The sandbox's tracks have no info block: the list of the game's own files changes nothing.
    const season::TFingerprint bare = FingerprintOf(Base().Path());
    for (const char* cfg : {"", "f1ct04=\"circuits\\f1ct04.dat\"\r\nCatchTrackInfos = 1\r\n", "CatchTrackInfos=0"}) {
        SCOPED_TRACE(cfg);
        const Gp2LapGame g(cfg);
        EXPECT_EQ(FingerprintOf(g.game.Path()).Full, bare.Full);
        EXPECT_TRUE(season::ReadInstalledSeason(g.game.GameDir()).Gp2Lap);
    }
    EXPECT_FALSE(season::ReadInstalledSeason(Base().GameDir()).Gp2Lap);
}

// A slot GP2Lap points at another file is that file: its code changes, --compare names it, and
// a game whose GP2.EXE names that file itself runs the same season.
TEST(Fingerprint, UnderGp2LapARedirectedSlotIsTheFileGp2LapLoads) {
    const Gp2LapGame g(kRedirect4);
    const season::TSeason season = season::ReadInstalledSeason(g.game.GameDir());
    EXPECT_TRUE(season.Gp2Lap);
    EXPECT_EQ(season.Slot(4).TrackFileName, "circuits\\f1ct04.dat");
    EXPECT_EQ(season.Slot(4).Gp2LapTrackFile, "tracks\\phx.dat");
    EXPECT_EQ(season.Slot(4).LoadedTrackFile(), "tracks\\phx.dat");
    EXPECT_TRUE(season.Slot(4).Track == io::ReadWholeFile(g.game / "tracks" / "phx.dat"));
    EXPECT_EQ(season.Slot(5).Gp2LapTrackFile, "");

    const season::TFingerprint bare = FingerprintOf(Base().Path());
    const season::TFingerprint mine = season::Fingerprint(season);
    EXPECT_NE(mine.Code, bare.Code);
    EXPECT_EQ(season::CompareFingerprint(mine, bare.Full).Differences, (Strings{"slot 4", "track file list"}));

    // Without GP2Lap, GP2.EXE naming the same file: the same season (a name as long as the
    // entry it replaces, so the list keeps its shape).
    const Gp2LapGame long19("f1ct04=\"tracks\\phoenix1.dat\"\r\n");
    std::filesystem::copy_file(g.game / "tracks" / "phx.dat", long19.game / "tracks" / "phoenix1.dat");
    GameCopy plain(Base().Path());
    std::filesystem::create_directory(plain / "tracks");
    std::filesystem::copy_file(g.game / "tracks" / "phx.dat", plain / "tracks" / "phoenix1.dat");
    fixtures::Poke(plain / "GP2.EXE", Find(plain / "GP2.EXE", "circuits\\f1ct04.dat", Offsets().TrackFilesOffset),
                   fixtures::BytesOf("tracks\\phoenix1.dat"));
    EXPECT_EQ(FingerprintOf(plain.Path()).Full, FingerprintOf(long19.game.Path()).Full);

    // Another file there is another season; a file GP2Lap cannot find is a finding of the slot.
    const Gp2LapGame other("f1ct04=\"circuits\\f1ct05.dat\"\r\n");
    EXPECT_EQ(season::CompareFingerprint(FingerprintOf(other.game.Path()), mine.Full).Differences,
              (Strings{"slot 4", "track file list"}));
    std::filesystem::remove(g.game / "tracks" / "phx.dat");
    const season::TSeason gone = season::ReadInstalledSeason(g.game.GameDir());
    EXPECT_FALSE(gone.Slot(4).TrackFound);
    EXPECT_EQ(gone.Slot(4).TrackProblem, "tracks\\phx.dat not found");

    // A gp2lap.cfg that is a link is not followed: the season is not read.
    GameCopy linked(Base().Path());
    fixtures::WriteBytes(linked / "elsewhere.cfg", fixtures::BytesOf(kRedirect4));
    std::filesystem::create_symlink(linked / "elsewhere.cfg", linked / "gp2lap.cfg");
    EXPECT_NE(fixtures::ErrorOf([&] { season::ReadInstalledSeason(linked.GameDir()); }).find("gp2lap.cfg is a link"),
              std::string::npos);
}

// With CatchTrackInfos the names, laps, length and tyre wear of a track's info block are what
// the game uses, and they enter the code in their tables; with it off, GP2.EXE's hold.
TEST(Fingerprint, UnderGp2LapCatchTrackInfosValuesEnterTheCode) {
    const auto withCustomTrack3 = [](const std::string& cfg) {
        auto g = std::make_unique<Gp2LapGame>(cfg);
        fixtures::WriteBytes(g->game / "circuits" / "f1ct03.dat",
                             sandbox::BuildCustomTrack(3, "Phoenix Park", "USA", {}, 0, "Someone", 4755));
        if (cfg.empty()) {
            std::filesystem::remove(g->game / "gp2lap.cfg");
        }
        return g;
    };
    const season::TFingerprint without = FingerprintOf(withCustomTrack3("")->game.Path());
    EXPECT_EQ(FingerprintOf(withCustomTrack3("CatchTrackInfos = 0\r\n")->game.Path()).Full, without.Full);

    const auto caught = withCustomTrack3("CatchTrackInfos = 1\r\n");
    const season::TSeason season = season::ReadInstalledSeason(caught->game.GameDir());
    const season::TSeasonSlot& slot = season.Slot(3);
    EXPECT_TRUE(slot.InfoCaught);
    EXPECT_EQ(slot.Circuit(), "Phoenix Park");
    for (int list = 1; list <= 4; ++list) {
        EXPECT_EQ(slot.Names[static_cast<std::size_t>(list)], "USA");
    }
    EXPECT_EQ(slot.Laps, 58);
    EXPECT_EQ(slot.Length, 4755 * 3282 / 1000);
    EXPECT_EQ(slot.TyreWear, 12000);
    EXPECT_FALSE(season.Slot(4).InfoCaught);
    EXPECT_EQ(season::CompareFingerprint(season::Fingerprint(season), without.Full).Differences,
              (Strings{"slot 3", "names table", "laps table", "lengths table", "tyre wear table"}));
}

TEST(SeasonOfSet, UnderGp2LapIsTheSeasonGp2LapRuns) {
    const Gp2LapGame g(kRedirect4);
    const app::AppState state = StateFor(g.game.Path());
    const season::TSeason planned = season::SeasonOfSet(g.game.GameDir(), state.Set, state.GameSettings);
    EXPECT_EQ(planned.Slot(4).Gp2LapTrackFile, "tracks\\phx.dat");
    EXPECT_TRUE(planned.Slot(4).Track == io::ReadWholeFile(g.game / "tracks" / "phx.dat"));
    EXPECT_EQ(season::Fingerprint(planned).Full, FingerprintOf(g.game.Path()).Full);
}
