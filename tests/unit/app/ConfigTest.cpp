/*
 * Checks how the settings file is written, read back and located. The file is plain text with a
 * fixed order of lines: a warning, the game folder, three small values and four offsets, so a
 * reader depends on position alone. Each test works in its own temporary folder and passes in the
 * objects that ReadConfig fills. The location tests set an environment variable for the whole
 * process and unset it again, so that later tests do not inherit it.
 */
#include "app/Config.h"
#include "fixtures/Fixtures.h"
#include "io/ByteFile.h"
#include "io/Errors.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::BytesOf;
using circuiteer::fixtures::RecordingMessages;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

TEST(Config, FirstStartWritesTheDefaultFileAndAsksForTheGameDirectory) {
    TempDir dir;
    app::TConfigValues values;
    gp2exe::TGp2Offsets offsets;
    RecordingMessages messages;
    app::ReadConfig(dir / "config.ini", values, offsets, messages);

    // Exact bytes, because the layout is the contract: CRLF line ends, an empty line for the
    // unknown game folder, then seven zeros.
    EXPECT_EQ(io::ReadWholeFile(dir / "config.ini"),
              BytesOf("// Don't change this file !!\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    ASSERT_EQ(messages.log.size(), 1u);
    EXPECT_EQ(messages.log[0].kind, RecordingMessages::Kind::Information);
    EXPECT_EQ(messages.log[0].text, "GP2.EXE not found!\n\rUse the Browse button on the "
                                    "\"General Settings\" tab to set the directory");
}

TEST(Config, WrittenValuesReadBackUnchanged) {
    TempDir dir;
    const app::TConfigValues written{"C:\\Games\\GP2\\", 1, 2, 255};
    const gp2exe::TGp2Offsets offsets{5687337, 1951932, 1953921, 5661879, 5455040};
    app::WriteConfig(dir / "config.ini", written, offsets);

    app::TConfigValues read;
    gp2exe::TGp2Offsets readOffsets;
    RecordingMessages messages;
    app::ReadConfig(dir / "config.ini", read, readOffsets, messages);
    EXPECT_EQ(read, written);
    EXPECT_EQ(readOffsets.NamesOffset, offsets.NamesOffset);
    EXPECT_EQ(readOffsets.TrackFilesOffset, offsets.TrackFilesOffset);
    EXPECT_EQ(readOffsets.YearOffset, 0); // never kept
    EXPECT_TRUE(messages.log.empty());
}

TEST(Config, ReservedValuesKeepTheirLowByte) {
    TempDir dir;
    WriteBytes(dir / "config.ini", BytesOf("//\r\n/gp2/\r\n300\r\n-1\r\n0\r\n1\r\n2\r\n3\r\n4\r\n"));
    app::TConfigValues values;
    gp2exe::TGp2Offsets offsets;
    RecordingMessages messages;
    app::ReadConfig(dir / "config.ini", values, offsets, messages);
    // The value is cut to eight bits, not limited to the range: 300 - 256 = 44, and -1 becomes
    // 255.
    EXPECT_EQ(values.ConfigReserved1, 44);
    EXPECT_EQ(values.ConfigReserved2, 255);
    // The third of the four offsets, which follow the three small values; a reader that was one
    // line off would give 2 or 4.
    EXPECT_EQ(offsets.LengthsOffset, 3);

    app::WriteConfig(dir / "config.ini", values, offsets);
    // The reduced values are what gets written, so 300 does not come back, and the first line is
    // replaced by the standard warning whatever it said before.
    EXPECT_EQ(io::ReadWholeFile(dir / "config.ini"),
              BytesOf("// Don't change this file !!\r\n/gp2/\r\n44\r\n255\r\n0\r\n1\r\n2\r\n3\r\n4\r\n"));
}

TEST(Config, BadOrMissingNumberLinesRaiseTheConversionError) {
    const struct {
        // The first content has a bad fourth number. The second has six numbers instead of seven,
        // and the missing line is read as an empty text, which fails in the same way.
        const char* content;
        const char* error;
    } cases[] = {
        {"//\r\n/gp2/\r\n0\r\n0\r\n0\r\n12x\r\n0\r\n0\r\n0\r\n", "'12x' is not a valid integer value"},
        {"//\r\n/gp2/\r\n0\r\n0\r\n0\r\n1\r\n2\r\n3\r\n", "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteBytes(dir / "config.ini", BytesOf(c.content));
        app::TConfigValues values;
        gp2exe::TGp2Offsets offsets;
        RecordingMessages messages;
        try {
            app::ReadConfig(dir / "config.ini", values, offsets, messages);
            ADD_FAILURE() << "no error for " << c.content;
        } catch (const io::ConversionError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // The values are filled in line by line, so a caller that catches the error is left with a
        // partly read set, not an untouched one.
        EXPECT_EQ(values.GameDir, "/gp2/"); // what was read before the bad line stays
    }
}

TEST(Config, LocationFollowsTheOverrideThenThePortableFolder) {
    TempDir dir;
    ::setenv("CIRCUITEER_CONFIG_DIR", (dir / "cfg").c_str(), 1);
    EXPECT_EQ(app::ConfigFilePath("/usr/bin"), dir / "cfg" / "config.ini");
    ::unsetenv("CIRCUITEER_CONFIG_DIR");
    // A writable program folder keeps its config.ini beside the program.
    EXPECT_EQ(app::ConfigFilePath(dir.Path()), dir / "config.ini");
}

TEST(Config, AnInstalledProgramKeepsItInThePlayersFolderEvenWhereItCouldWrite) {
    TempDir dir;
    std::filesystem::create_directories(dir / "usr" / "bin");
    // The link's target is relative to the folder the link is in, so it leads to usr/bin inside
    // the temporary folder and not to the system's own.
    std::filesystem::create_directory_symlink("usr/bin", dir / "bin");
    // An existing file beside the program must not draw an installed program back to that folder.
    WriteBytes(dir / "usr" / "bin" / "config.ini", BytesOf("left there by a run as root\r\n"));
    const std::filesystem::path user = dir / "home" / ".config" / "Circuiteer";
    struct Case {
        std::filesystem::path program;
        std::filesystem::path installed;
        std::filesystem::path expected;
    };
    // The player's folder is chosen only when the program folder and the installed folder are the
    // same place. If they differ, or the installed folder is empty, the file stays beside the
    // program.
    const Case cases[] = {
        {dir / "usr" / "bin", dir / "usr" / "bin", user / "config.ini"},
        {dir / "bin", dir / "usr" / "bin", user / "config.ini"},        // the same folder by a link
        {dir / "usr" / "bin", dir / "elsewhere", dir / "usr" / "bin" / "config.ini"}, // a build folder
        {dir / "usr" / "bin", "", dir / "usr" / "bin" / "config.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::ConfigFilePath(c.program, user, c.installed), c.expected) << c.program << " " << c.installed;
    }
    ::setenv("CIRCUITEER_CONFIG_DIR", (dir / "cfg").c_str(), 1);
    // The same arguments as the first case above, which gave the player's folder: the environment
    // variable outranks that as well.
    EXPECT_EQ(app::ConfigFilePath(dir / "usr" / "bin", user, dir / "usr" / "bin"), dir / "cfg" / "config.ini");
    ::unsetenv("CIRCUITEER_CONFIG_DIR");
}
