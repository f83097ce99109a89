/*
 * Positions the cursor with a fresh TagTree seek that fills leaf_ and pos_. It then steps through
 * the decoded leaf's entries and loads the next leaf through NextLeaf whenever the current one is
 * used up.
 */
#include "store/cdx/CdxIterator.h"

#include <string>

namespace zenolt::cdx {

// A key longer than key_length is cut to it. With key length 4, "AB" becomes "AB\0\0" and lands on
// the first key starting with "AB".
Status CdxIterator::SeekPadded(std::string_view key, uint32_t recno) {
    // A short key is a prefix: padded with the lowest byte it precedes every key it begins.
    std::string padded(key.substr(0, tag_->def.key_length));
    padded.resize(tag_->def.key_length, '\0');
    valid_ = false;
    steps_ = 0;
    TagTree tree(cache_, tag_);
    bool found = false;
    Status s = tree.Seek(padded, recno, &leaf_, &pos_, &found);
    if (!s.ok()) return s;
    valid_ = found;
    return Status::Ok();
}

Status CdxIterator::SeekToFirst() { return SeekPadded({}, 0); }

Status CdxIterator::Seek(std::string_view key) { return SeekPadded(key, 0); }

Status CdxIterator::Seek(std::string_view key, uint32_t recno) { return SeekPadded(key, recno); }

// Calling Next on an invalid cursor does nothing. The loop skips empty leaves, and steps_ counted
// against the page count catches a looping chain.
Status CdxIterator::Next() {
    if (!valid_) return Status::Ok();
    ++pos_;
    TagTree tree(cache_, tag_);
    while (pos_ >= leaf_.size()) {
        valid_ = false;
        if (++steps_ > cache_->page_count()) {
            return Status::Corruption(cache_->path() + ", tag " + tag_->def.name +
                                      ": the leaf chain loops");
        }
        bool found = false;
        Status s = tree.NextLeaf(&leaf_, &found);
        if (!s.ok() || !found) return s;
        pos_ = 0;
        valid_ = true;
    }
    return Status::Ok();
}

}  // namespace zenolt::cdx
