// The reference of the command line's start: a C++ program that prints one line, built and
// linked as circuiteer-cli is (libstdc++), doing nothing else.
#include <iostream>

int main() {
    std::cout << "circuiteer-cli 0.0.0\n";
    return 0;
}
