#pragma once
// The queue of subdirectory names still to be walked in one open directory: first in, first
// out. "." and ".." are never added.

#include <deque>
#include <string>

namespace zenolt {

class TShortStack {
public:
    void Add(std::string name) {
        if (name == "." || name == "..") return;
        names_.push_back(std::move(name));
    }
    // The first name added and not yet taken; the queue must not be empty.
    std::string Take() {
        std::string name = std::move(names_.front());
        names_.pop_front();
        return name;
    }
    bool Empty() const { return names_.empty(); }
    size_t Count() const { return names_.size(); }

private:
    std::deque<std::string> names_;
};

}  // namespace zenolt
