// The picture tool's numbers, arguments and exit texts, and where the tool is looked for.
#include "images/PictureTool.h"

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

using namespace circuiteer;
using circuiteer::fixtures::TempDir;
using circuiteer::fixtures::WriteBytes;

// Checks how a picture's position becomes the tool's number and argument list, how exit codes
// become messages, and how the executable is searched for. Positions run from 1 to 16 and the flag
// adds 16, so 16 gives 16 or 32, while 0 and 17 lie outside and give 0. The arguments stay
// separate list elements, so paths with blanks carry no quotes.
TEST(PictureTool, NumbersAndArguments) {
    EXPECT_EQ(images::PictureNumber(1, false), 1);
    EXPECT_EQ(images::PictureNumber(16, false), 16);
    EXPECT_EQ(images::PictureNumber(1, true), 17);
    EXPECT_EQ(images::PictureNumber(16, true), 32);
    EXPECT_EQ(images::PictureNumber(0, true), 0);
    EXPECT_EQ(images::PictureNumber(17, false), 0);
    EXPECT_EQ(images::PictureToolArguments(17, "/g p2/bitmaps/f1pcsvga.bin", "/my pics/a b.bmp"),
              (std::vector<std::string>{"-q", "#17", "/g p2/bitmaps/f1pcsvga.bin", "/my pics/a b.bmp"}));
}

TEST(PictureTool, ExitTexts) {
    const struct {
        int code;
        // Empty for codes that have no message, such as 1, 14 and -1. The picture number 7 appears
        // only in the texts for 4 and 8, and x.gif only in that for 9.
        std::optional<std::string> text;
    } cases[] = {
        {0, "Picture exported successfully"},
        {1, std::nullopt},
        {2, "Unknown option"},
        {3, "Missing parameters"},
        {4, "Picture 7 not defined"},
        {5, "Can't open <f1pcsvga.bin>"},
        {6, "Invalid <f1pcsvga.bin> file specified"},
        {7, "File <svgadb> is corrupt"},
        {8, "Picture 7 cannot be updated"},
        {9, "Error while reading picture data from <x.gif>"},
        {10, "Error while updating <f1pcsvga.bin>"},
        {11, "Error while defrag <f1pcsvga.bin>"},
        {12, "Error while saving picture data to <f1pcsvga.bin>"},
        {13, "Error while browsing through <f1pcsvga.bin>"},
        {14, std::nullopt},
        {255, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(images::PictureToolExitText(c.code, 7, "x.gif"), c.text) << c.code;
    }
}

TEST(PictureTool, IsFoundInTheProgramsFolderThenTheDataFolderExactNameFirst) {
    TempDir program;
    TempDir data;
    const std::vector<std::filesystem::path> folders = {program.Path(), data.Path()};
    EXPECT_EQ(images::FindPictureTool(folders), std::nullopt);
    std::filesystem::create_directories(program / "Gp2hipic.exe" / "inside"); // a folder is no tool
    EXPECT_EQ(images::FindPictureTool(folders), std::nullopt);
    WriteBytes(data / "gp2hipic.exe", {'M', 'Z'});
    EXPECT_EQ(images::FindPictureTool(folders), data / "gp2hipic.exe");
    WriteBytes(program / "GP2HIPIC.EXE", {'M', 'Z'});
    WriteBytes(program / "gp2hipic.exe", {'M', 'Z'});
    // The program's folder wins over the data folder, and since its Gp2hipic.exe is still a
    // directory, the choice falls between the two other spellings: capitals sort first.
    EXPECT_EQ(images::FindPictureTool(folders), program / "GP2HIPIC.EXE");
    // remove_all, since the directory is not empty; a real file can then take the exact name and
    // goes before both others.
    std::filesystem::remove_all(program / "Gp2hipic.exe");
    WriteBytes(program / "Gp2hipic.exe", {'M', 'Z'});
    EXPECT_EQ(images::FindPictureTool(folders), program / "Gp2hipic.exe");
    EXPECT_EQ(images::FindPictureTool({data.Path()}), data / "gp2hipic.exe");
}
