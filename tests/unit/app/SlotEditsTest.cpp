/*
 * Checks the edits that change a track set one field at a time; a call returns nothing when it
 * took the value and the reason in words when it did not. The slot and header tests share a
 * pattern: build a fresh set, copy it, apply an edit, then look at the stored field on success or
 * compare the whole set with the copy on refusal. DecodeUtf8, PlainLetter and FoldTypedName, which
 * deal with typed text, are tested directly as well. The TrackFile tests need real files on disk,
 * because that edit reads the file it names.
 */
#include "app/MainOperations.h"
#include "app/SlotEdits.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace circuiteer;
using circuiteer::fixtures::TempDir;

namespace {

namespace fs = std::filesystem;

// The folder goes into Config before NewTrackSet runs, and the TrackFile tests depend on that call
// leaving it in place.
app::AppState NewState(const std::string& gameDir = {}) {
    app::AppState state;
    state.Config.GameDir = gameDir;
    app::NewTrackSet(state);
    return state;
}

// A track file whose info block names its circuit, country and numbers.
void WriteTrackWithInfo(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // The block is a run of names and values parted by bars, so Laps and 44 form one pair. The
    // TrackFile test expects these same values in slot 5, so a change here has to be made there
    // too.
    fixtures::WriteBytes(file, fixtures::TrackFileWithHead("#GP2INFO|Name|Mystery Ring|Country|Narnia|Laps|44|Tyre|12345|LengthMeters|5800|#"));
}

// One row of the table. A filled holds marks a value that must be accepted, an empty one a value
// that must be refused, and the loop picks its branch by that alone.
struct TEditCase {
    const char* key;
    std::string value;
    // Accepted: what slot 3 then holds. Refused: empty, and `refusal` is part of the message.
    std::function<bool(const model::TTrackSlot&)> holds;
    // Null in the accepted rows; the loop reads it in the refusal branch only.
    const char* refusal;
};

bool Named(const model::TTrackSlot& s, const std::string& circuit) { return s.Circuit.Str() == circuit; }

} // namespace

// Every key takes what its edit in the window takes and refuses the rest, naming slot and field;
// a refused value leaves the whole set as it was.
TEST(ApplySlotEdit, TakesWhatTheWindowsEditTakesAndRefusesTheRest) {
    // The longest name that fits: the table takes these 25 characters and refuses them with a y
    // added, which makes 26.
    const std::string x25(25, 'x');
    // Limits are tried on both sides, such as 255 and 256 for Laps. A leading zero does not mean
    // octal: 062 gives 62, not 50. LengthMeters is typed in metres but stored in another unit,
    // 4326 becoming 14196, and its refusal speaks of the metres. Plain letters written as \x64 and
    // \x65 are kept from being read as further digits of the hex escape before them.
    const TEditCase cases[] = {
        // Names: printable ASCII, accented letters folded, 25 characters.
        {"Circuit", "S\xC3\xA3o Paulo", [](auto& s) { return Named(s, "Sao Paulo"); }, nullptr},
        {"Country", "\xC3\x96sterreich",
         [](auto& s) { return s.Country.Str() == "Osterreich" && s.CountryCopy.Str() == "Osterreich"; }, nullptr},
        {"Adjective", "\xC5\x81\xC3\xB3\x64\xC5\xBA Stra\xC3\x9F\x65",
         [](auto& s) { return s.Adjective.Str() == "Lodz Strase"; }, nullptr},
        {"Circuit", x25, [x25](auto& s) { return Named(s, x25); }, nullptr},
        {"Circuit", "", [](auto& s) { return Named(s, ""); }, nullptr},
        {"Circuit", x25 + "y", nullptr, "Slot 3: Circuit '" },
        {"Circuit", "Euro\xE2\x82\xACland", nullptr, "U+20AC"},
        {"Country", "Tab\there", nullptr, "Slot 3: Country"},
        {"Adjective", "Caf\xE9", nullptr, "not UTF-8"},
        // Numbers: digits within what the field stores, never wrapped.
        {"Laps", "0", [](auto& s) { return s.Laps == 0; }, nullptr},
        {"Laps", "255", [](auto& s) { return s.Laps == 255; }, nullptr},
        {"Laps", "062", [](auto& s) { return s.Laps == 62; }, nullptr},
        {"Laps", "256", nullptr, "Slot 3: Laps 256 is out of range 0 to 255"},
        {"Laps", "99999999999", nullptr, "out of range 0 to 255"},
        {"Laps", "-1", nullptr, "Slot 3: Laps '-1' is not a whole number from 0 to 255"},
        {"Laps", "+5", nullptr, "not a whole number"},
        {"Laps", " 5", nullptr, "not a whole number"},
        {"Laps", "4x2", nullptr, "not a whole number"},
        {"Laps", "", nullptr, "Slot 3: Laps is empty"},
        {"LengthMeters", "4326", [](auto& s) { return s.Length == 14196; }, nullptr},
        {"LengthMeters", "19970", [](auto& s) { return s.Length == 65532; }, nullptr},
        {"LengthMeters", "19971", nullptr, "Slot 3: LengthMeters 19971 is out of range 0 to 19970"},
        {"TyreWear", "65535", [](auto& s) { return s.TyreWear == 65535; }, nullptr},
        {"TyreWear", "65536", nullptr, "Slot 3: TyreWear 65536 is out of range 0 to 65535"},
        // Picture files: Latin-1 text of 255 characters at most.
        {"BigImage", "pics/\xC3\xA9t\xC3\xA9.bmp", [](auto& s) { return s.BigImage.Str() == "pics/\xE9t\xE9.bmp"; },
         nullptr},
        {"FramedImage", std::string(255, 'f'), [](auto& s) { return s.FramedImage.Str() == std::string(255, 'f'); },
         nullptr},
        {"FramedImage", std::string(256, 'f'), nullptr, "Slot 3: FramedImage"},
        {"BigImage", "\xE6\x97\xA5.bmp", nullptr, "no Latin-1 character"},
        {"BigImageChecked", "on", [](auto& s) { return s.BigImageChecked == 1; }, nullptr},
        {"FramedImageChecked", "yes", nullptr, "Slot 3: FramedImageChecked 'yes' is neither on nor off"},
        // What no edit of the window holds.
        {"Length", "14196", nullptr, "Slot 3: 'Length' is no field of a slot; the fields are Circuit"},
        {"laps", "5", nullptr, "'laps' is no field"},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A new state for each row, so that a value accepted by one row cannot be mistaken for the
        // result of the next.
        app::AppState state = NewState();
        // Gives slot 3 a picture name to lose: a refused BigImage edit that emptied the field
        // first would fail the comparison with before.
        state.Set.Slot(3).BigImage.Assign("kept.bmp");
        const model::TrackSet before = state.Set;
        const std::optional<std::string> refusal = app::ApplySlotEdit(state, 3, c.key, c.value);
        if (c.holds) {
            // The message is streamed only when the check fails, which is when refusal holds a
            // value, so the dereference does not meet an empty optional.
            EXPECT_FALSE(refusal) << *refusal;
            EXPECT_TRUE(c.holds(state.Set.Slot(3)));
            // The other slots must stay as they were, which catches an edit that lands in a
            // neighbour through a wrong index.
            for (int n = 1; n <= model::kSlotCount; ++n) {
                if (n != 3) {
                    EXPECT_EQ(state.Set.Slot(n), before.Slot(n)) << "slot " << n;
                }
            }
        } else {
            // Has to be an ASSERT, since the next line dereferences refusal.
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
            EXPECT_EQ(state.Set, before);
        }
    }
}

TEST(ApplySlotEdit, SlotsRunFromOneToSixteen) {
    app::AppState state = NewState();
    const model::TrackSet before = state.Set;
    // The numbers just outside the range. Slot 16 is accepted further down, which shows that the
    // upper limit is inclusive.
    for (const int n : {0, 17}) {
        const auto refusal = app::ApplySlotEdit(state, n, "Laps", "5");
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("Slot " + std::to_string(n)), std::string::npos) << *refusal;
    }
    EXPECT_EQ(state.Set, before);
    EXPECT_FALSE(app::ApplySlotEdit(state, 16, "Laps", "5"));
    EXPECT_EQ(state.Set.Slot(16).Laps, 5);
}

// The fold is the window's: the code points that decompose into one plain letter, the letters
// with a plain letter of their own, nothing else outside printable ASCII.
TEST(PlainLetter, FoldsAccentedLettersAndRefusesTheRest) {
    // 0x7F follows the last printable character and 0x09 lies below the space. 0xD8 and 0x141 have
    // no decomposition and need a letter assigned to them, while 0x212A decomposes to K. 0xC6
    // would need two letters and 0x0301 is an accent with no letter under it, so both give
    // nothing.
    const struct {
        char32_t c;
        std::optional<char> plain;
    } cases[] = {
        {U'A', 'A'},     {U' ', ' '},     {U'~', '~'},     {0x7F, std::nullopt}, {0x09, std::nullopt},
        {0xE3, 'a'},     {0xD6, 'O'},     {0xDF, 's'},     {0x141, 'L'},         {0xD8, 'O'},
        {0x131, 'i'},    {0x1EA0, 'A'},   {0x1EF9, 'y'},   {0x212A, 'K'},        {0xC6, std::nullopt},
        {0xD7, std::nullopt},             {0x20AC, std::nullopt},               {0xA0, std::nullopt},
        {0x0301, std::nullopt},           {0x1F600, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::PlainLetter(c.c), c.plain) << std::hex << static_cast<unsigned>(c.c);
    }
    // FoldTypedName keeps a character it cannot fold, so the euro sign stays in the text and the
    // refusal has to come from elsewhere.
    EXPECT_EQ(app::FoldTypedName(U"S\u00E3o Paulo \u20AC"), U"Sao Paulo \u20AC");
}

// The track button from the command line: the file's info block is taken over, its name made
// game-relative inside the game folder and kept whole outside it.
TEST(ApplySlotEdit, TrackFileTakesTheInfoBlockAsTheTrackButtonDoes) {
    const TempDir game;
    const TempDir elsewhere;
    WriteTrackWithInfo(game / "circuits/mystery.dat");
    WriteTrackWithInfo(elsewhere / "mystery.dat");
    app::AppState state = NewState(game.GameDir());
    // A leftover for the edit to wipe out; it must be gone once the file has filled the slot.
    state.Set.Slot(5).BigImage.Assign("big.bmp");

    ASSERT_FALSE(app::ApplySlotEdit(state, 5, "TrackFile", (game / "circuits/mystery.dat").string()));
    const model::TTrackSlot& slot = state.Set.Slot(5);
    EXPECT_EQ(slot.TrackFile.Str(), "circuits\\mystery.dat");
    EXPECT_EQ(slot.Circuit.Str(), "Mystery Ring");
    EXPECT_EQ(slot.Country.Str(), "Narnia");
    EXPECT_EQ(slot.Laps, 44);
    EXPECT_EQ(slot.TyreWear, 12345);
    // Compared in metres, because the slot stores the length in its own unit.
    EXPECT_EQ(model::LengthToMeters(slot.Length), 5800);
    EXPECT_EQ(slot.BigImage.Str(), ""); // the whole slot is the file's, as after the button

    // Outside the game folder the name keeps its full path and its own separators, unlike the name
    // with backslashes above.
    ASSERT_FALSE(app::ApplySlotEdit(state, 6, "TrackFile", (elsewhere / "mystery.dat").string()));
    EXPECT_EQ(state.Set.Slot(6).TrackFile.Str(), (elsewhere / "mystery.dat").string());

    // An empty name clears the field and leaves the rest alone, so the circuit that slot 6 took in
    // the step before must still be there. The two steps cannot be swapped.
    ASSERT_FALSE(app::ApplySlotEdit(state, 6, "TrackFile", ""));
    EXPECT_EQ(state.Set.Slot(6).TrackFile.Str(), "");
    EXPECT_EQ(state.Set.Slot(6).Circuit.Str(), "Mystery Ring");
}

TEST(ApplySlotEdit, AMissingTrackFileIsRefusedAndChangesNothing) {
    const TempDir game;
    app::AppState state = NewState(game.GameDir());
    const model::TrackSet before = state.Set;
    const auto refusal = app::ApplySlotEdit(state, 7, "TrackFile", (game / "nothing.dat").string());
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("Slot 7: TrackFile"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find((game / "nothing.dat").string()), std::string::npos) << *refusal;
    EXPECT_EQ(state.Set, before);
}

// The header edits take Latin-1 text of 64 characters at most.
TEST(ApplyHeaderEdit, TakesLatin1OfSixtyFourCharacters) {
    // The text is stored as Latin-1, so the two bytes C3 A9 become the single byte E9. Nothing is
    // folded to plain letters as in a slot's names, and the dash in the fourth row is refused
    // because Latin-1 has no such character.
    const struct {
        const char* key;
        std::string value;
        std::string stored; // empty when refused
        const char* refusal;
    } cases[] = {
        {"Name", "Saison 96 \xC3\xA9", "Saison 96 \xE9", nullptr},
        {"Creator", std::string(64, 'c'), std::string(64, 'c'), nullptr},
        {"Description", std::string(65, 'd'), "", "Description '"},
        {"Name", "Saison 96 \xE2\x80\x93", "", "Name 'Saison 96 \xE2\x80\x93' holds"},
        {"Title", "x", "", "'Title' is no field of the TrackSet header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        model::TrackSet set;
        const model::TrackSet before = set;
        const auto refusal = app::ApplyHeaderEdit(set, c.key, c.value);
        if (c.refusal == nullptr) {
            ASSERT_FALSE(refusal) << *refusal;
            const std::string key = c.key;
            // Description is the fallback, which works because the row with an unknown key is
            // refused and does not come this way.
            const auto& field = key == "Name" ? set.Name : key == "Creator" ? set.Creator : set.Description;
            EXPECT_EQ(field.Str(), c.stored);
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
            EXPECT_EQ(set, before);
        }
    }
}

TEST(DecodeUtf8, RefusesWhatIsNotWellFormed) {
    // One character of each encoded width, from one byte for a to four bytes for U+1F600.
    EXPECT_EQ(app::DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::u32string(U"a\u00E9\u20AC\U0001F600"));
    // In order: a three-byte and a two-byte lead with nothing after them, an overlong slash, the
    // surrogate U+D800, a value that would be U+110000 and so lies past the last code point, and a
    // continuation byte with no lead.
    for (const std::string bad : {"\xE9", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        EXPECT_FALSE(app::DecodeUtf8(bad)) << bad;
    }
}
