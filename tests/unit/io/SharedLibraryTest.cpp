// Libraries loaded when first needed: a library that is not there, or lacks a call, is told
// with what needs it and the package that brings it; one that is there gives its calls.
#include "fixtures/Fixtures.h"
#include "io/SharedLibrary.h"

#include <gtest/gtest.h>

using namespace circuiteer;

TEST(SharedLibrary, AMissingLibraryOrCallIsToldWithItsPackage) {
    io::SharedLibrary missing({"libcircuiteer-nothing.so.9", "libcircuiteer-nothing.so"}, "Reading archives", "libnothing9");
    const std::string error = fixtures::ErrorOf([&] { missing.Symbol("archive_read_new"); });
    EXPECT_EQ(error.rfind("Reading archives needs libcircuiteer-nothing.so.9, which could not be loaded (install the "
                          "package libnothing9): ",
                          0),
              0u)
        << error;
    // Asked again, the same answer (no second try half-way).
    EXPECT_EQ(fixtures::ErrorOf([&] { missing.Symbol("archive_read_new"); }), error);

    io::SharedLibrary archive({"libarchive.so.13"}, "Reading archives", "libarchive13");
    EXPECT_NE(archive.Symbol("archive_read_new"), nullptr);
    EXPECT_EQ(fixtures::ErrorOf([&] { archive.Symbol("archive_no_such_call"); }),
              "Reading archives needs libarchive.so.13 with archive_no_such_call, which it lacks (reinstall the package "
              "libarchive13)");
}
