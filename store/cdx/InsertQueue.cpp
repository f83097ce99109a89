/*
 * Keeps two sets of per-tag batches. Add fills one set; once the bytes queued over all tags reach
 * the budget, it swaps that set with the other and starts a thread that sorts each tag's batch and
 * applies it through TagTree::InsertSorted. Drain and DrainAll join that thread before applying
 * the filling batches themselves, so the trees are never worked on by two threads at once.
 */
#include "store/cdx/InsertQueue.h"

#include <algorithm>
#include <utility>

namespace zenolt::cdx {

InsertQueue::InsertQueue(std::vector<TagTree>* trees, std::vector<uint16_t> key_lengths)
    : trees_(trees),
      key_lengths_(std::move(key_lengths)),
      filling_(key_lengths_.size()),
      applying_(key_lengths_.size()) {}

InsertQueue::~InsertQueue() { (void)WaitForWorker(); }

Status InsertQueue::Add(size_t tag, std::string_view key, uint32_t recno) {
    if (budget_ == 0) return (*trees_)[tag].Insert(key, recno);
    Batch& b = filling_[tag];
    b.keys.append(key);
    b.recnos.push_back(recno);
    // Four bytes per record number count too. The total covers every tag, not just this one, so a
    // full queue hands every tag's batch to the worker.
    filling_bytes_ += key.size() + sizeof(uint32_t);
    if (filling_bytes_ < budget_) return Status::Ok();
    // Full: the worker takes it (once it has finished the one before) and a new one fills.
    Status s = WaitForWorker();
    std::swap(filling_, applying_);
    filling_bytes_ = 0;
    worker_ = std::thread([this] {
        Status first;
        // Every tag is applied even after one fails; only the first error is kept.
        for (size_t t = 0; t < applying_.size(); ++t) {
            Status applied = Apply(t, &applying_[t]);
            if (first.ok() && !applied.ok()) first = applied;
        }
        worker_status_ = first;
    });
    return s;
}

Status InsertQueue::Drain(size_t tag) {
    Status s = WaitForWorker();
    Status applied = Apply(tag, &filling_[tag]);
    return s.ok() ? applied : s;
}

Status InsertQueue::DrainAll() {
    Status first = WaitForWorker();
    for (size_t t = 0; t < filling_.size(); ++t) {
        Status applied = Apply(t, &filling_[t]);
        if (first.ok() && !applied.ok()) first = applied;
    }
    filling_bytes_ = 0;
    return first;
}

void InsertQueue::Pause() {
    if (worker_.joinable()) worker_.join();
}

Status InsertQueue::WaitForWorker() {
    Pause();
    // The error is handed out once: the next caller gets Ok.
    return std::exchange(worker_status_, Status::Ok());
}

Status InsertQueue::Apply(size_t tag, Batch* batch) {
    if (batch->recnos.empty()) return Status::Ok();
    const size_t key_length = key_lengths_[tag];
    std::vector<KeyedRecord> entries;
    entries.reserve(batch->recnos.size());
    // The entries are views into batch->keys, so the batch is cleared only after InsertSorted has
    // returned. Example: with key_length 8, entry 2 is bytes 16..23.
    const std::string_view keys = batch->keys;
    for (size_t i = 0; i < batch->recnos.size(); ++i) {
        entries.push_back({keys.substr(i * key_length, key_length), batch->recnos[i]});
    }
    auto before = [](const KeyedRecord& a, const KeyedRecord& b) {
        return CompareEntry(a.key, a.recno, b.key, b.recno) < 0;
    };
    // The appends of one disk come in order already for the disk name tag.
    if (!std::is_sorted(entries.begin(), entries.end(), before)) {
        std::sort(entries.begin(), entries.end(), before);
    }
    Status s = (*trees_)[tag].InsertSorted(entries);
    batch->keys.clear();  // the capacity stays for the next queue
    batch->recnos.clear();
    return s;
}

}  // namespace zenolt::cdx
