#pragma once
// The pending stack of the walker: one entry per open level of the tree, each holding the queue
// of that directory's subdirectories not yet walked. It grows as deep as the tree goes (there is
// no fixed number of slots to overflow).

#include <memory>
#include <string>
#include <vector>

#include "catalog/ShortStack.h"
#include "platform/FileSystem.h"

namespace zenolt {

struct TOpenLevel {
    std::unique_ptr<TShortStack> queue;
    std::string dir;                 // the directory's path with a trailing "/"
    std::string name;                // its own name in its parent (empty for the start directory)
    FileSystem::Handle handle = -1;  // -1 when closed to keep the number of open handles low
};

class TBigStack {
public:
    void Push(TOpenLevel level) { levels_.push_back(std::move(level)); }
    void Pop() { levels_.pop_back(); }
    TOpenLevel& Top() { return levels_.back(); }
    TOpenLevel& At(size_t index) { return levels_[index]; }
    bool Empty() const { return levels_.empty(); }
    size_t Count() const { return levels_.size(); }

private:
    std::vector<TOpenLevel> levels_;
};

}  // namespace zenolt
