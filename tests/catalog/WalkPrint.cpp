// Prints the events of one walk, one per line ("D dir" / "F path"): the walker run as another
// user by the tests of unreadable directories.
#include <iostream>

#include "catalog/FileIterator.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: walk_print MASK DIR\n";
        return 2;
    }
    zenolt::TFileIterator walker;
    walker.OnProcessDir = [](const std::string& dir) { std::cout << "D " << dir << "\n"; };
    walker.OnFoundFile = [](const std::string& path, const zenolt::DirEntry&) {
        std::cout << "F " << path << "\n";
    };
    walker.Run(argv[1], argv[2]);
    return 0;
}
