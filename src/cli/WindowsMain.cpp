// The entry point of circuiteer-cli.exe. Windows gives the command line as UTF-16; the program
// works with UTF-8 text (paths are made from it with io::sys::PathFromUtf8), so the arguments
// are converted once here. The console shows what the program prints as UTF-8.
#include <windows.h>

#include <string>
#include <vector>

int CircuiteerUtf8Main(int argc, char** argv); // main.cpp's main, renamed for this build

namespace {

std::string Utf8Of(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1); // without the closing zero
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Utf8Of(argv[i]));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return CircuiteerUtf8Main(argc, pointers.data());
}
