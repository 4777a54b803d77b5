/*
 * Gives the fuzz targets files on disk and a way to stop. One scratch folder serves the whole
 * process, and a file is written there through a loop that finishes partial writes. Failed setup
 * or writing aborts with a message, so callers get no error to check.
 */
#include "FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace circuiteer::fuzz {

namespace {

class Scratch {
public:
    Scratch() {
        // In memory where the system has it.
        char shm[] = "/dev/shm/circuiteer-fuzz-XXXXXX";
        char tmp[] = "/tmp/circuiteer-fuzz-XXXXXX";
        // mkdtemp fills in the X's in place, so the templates must be writable arrays, not string
        // literals.
        const char* name = ::mkdtemp(shm);
        if (name == nullptr) {
            name = ::mkdtemp(tmp);
        }
        if (name == nullptr) {
            std::fprintf(stderr, "fuzz: cannot make a scratch folder: %s\n", std::strerror(errno));
            std::abort();
        }
        path_ = name;
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void WriteAll(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset, const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite may take fewer bytes than asked: if 4 of 10 go out, the next pass writes 6 at
        // offset + 4.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n <= 0) {
            std::fprintf(stderr, "fuzz: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

const std::filesystem::path& ScratchDir() {
    static const Scratch scratch;
    return scratch.Path();
}

void WriteScratchFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // O_TRUNC drops the old content, whose tail would otherwise outlast a shorter write.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "fuzz: cannot open %s: %s\n", file.c_str(), std::strerror(errno));
        std::abort();
    }
    WriteAll(fd, bytes, 0, file);
    ::close(fd);
}

void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "\n%s: broken promise: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace circuiteer::fuzz
