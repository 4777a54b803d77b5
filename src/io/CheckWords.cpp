#include "io/CheckWords.h"

#include <cstdio>

#include "io/Bytes.h"
#include "io/Errors.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace circuiteer::io {

namespace {

void RequireCheckedSize(std::size_t size) {
    if (size < kMinimumCheckedSize) {
        throw IoError("The file is " + std::to_string(size) +
                      " bytes long; check words need a file of at least 5 bytes");
    }
}

// The words over the first `covered` bytes of `file`, read a block at a time. The rotating
// word is a chain one byte long that no processor can run in parallel; so that reading costs
// no time of its own, a second thread reads the next blocks while the chain runs over this one.
TCheckWords SumFileRegion(const ByteFile& file, std::int64_t covered) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    constexpr std::size_t kAhead = 3;
    CheckWordsSum sum;
    if (covered <= static_cast<std::int64_t>(2 * kBlock)) {
        for (std::int64_t at = 0; at < covered; at += static_cast<std::int64_t>(kBlock)) {
            sum.Add(file.Read(at, static_cast<std::size_t>(std::min<std::int64_t>(covered - at, kBlock))));
        }
        return sum.Words();
    }
    // A ring of blocks: the reader fills free ones, the chain empties full ones; nothing is
    // allocated (and no fresh page touched) per block.
    std::vector<Bytes> blocks(kAhead + 1, Bytes(kBlock));
    std::deque<std::pair<std::size_t, std::size_t>> full; // block, bytes in it
    std::deque<std::size_t> free;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        free.push_back(i);
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool readerDone = false;
    std::exception_ptr readError;
    std::thread reader([&] {
        try {
            for (std::int64_t at = 0; at < covered; at += static_cast<std::int64_t>(kBlock)) {
                std::size_t block = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return !free.empty(); });
                    block = free.front();
                    free.pop_front();
                }
                const auto count = static_cast<std::size_t>(std::min<std::int64_t>(covered - at, kBlock));
                file.ReadInto(at, std::span(blocks[block].data(), count));
                const std::lock_guard lock(mutex);
                full.emplace_back(block, count);
                changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            readError = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        readerDone = true;
        changed.notify_all();
    });
    for (;;) {
        std::pair<std::size_t, std::size_t> next;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !full.empty() || readerDone; });
            if (full.empty()) {
                break;
            }
            next = full.front();
            full.pop_front();
        }
        sum.Add(std::span(blocks[next.first].data(), next.second));
        const std::lock_guard lock(mutex);
        free.push_back(next.first);
        changed.notify_all();
    }
    reader.join();
    if (readError) {
        std::rethrow_exception(readError);
    }
    return sum.Words();
}

} // namespace

void CheckWordsSum::Add(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = sum_; // only its low word counts, so it may wrap
    std::uint16_t rotating = rotating_;
    for (const std::uint8_t b : bytes) {
        sum += b;
        // The first byte starts the rotating word: rotating 0 changes nothing.
        rotating = static_cast<std::uint16_t>(std::rotl(rotating, 3) + b);
    }
    sum_ = sum;
    rotating_ = rotating;
}

TCheckWords ComputeCheckWords(std::span<const std::uint8_t> covered) {
    CheckWordsSum words;
    words.Add(covered);
    return words.Words();
}

TCheckWords ComputedCheckWords(std::span<const std::uint8_t> file) {
    RequireCheckedSize(file.size());
    return ComputeCheckWords(file.first(file.size() - 4));
}

TCheckWords StoredCheckWords(std::span<const std::uint8_t> file) {
    RequireCheckedSize(file.size());
    return {GetU16(file, file.size() - 4), GetU16(file, file.size() - 2)};
}

void SetCheckWords(Bytes& file) {
    const TCheckWords words = ComputedCheckWords(file);
    PutU16(file, file.size() - 4, words.Sum);
    PutU16(file, file.size() - 2, words.Rotating);
}

bool CarriesCheckWords(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    for (char& c : name) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto endsWith = [&name](std::string_view tail) {
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return name == "f1gstate.sav" || endsWith(".dat") || endsWith(".rec");
}

TFileCheckWords ReadFileCheckWords(const std::filesystem::path& path) {
    const ByteFile file = ByteFile::Open(path, OpenMode::Read);
    RequireCheckedSize(static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kMinimumCheckedSize)));
    TFileCheckWords words;
    words.Size = file.Size();
    const std::int64_t covered = file.Size() - 4;
    words.Computed = SumFileRegion(file, covered);
    const Bytes tail = file.Read(covered, 4);
    words.Stored = {GetU16(tail, 0), GetU16(tail, 2)};
    return words;
}

std::string CheckWordsText(const TCheckWords& words) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X %04X", words.Sum, words.Rotating);
    return text;
}

} // namespace circuiteer::io
