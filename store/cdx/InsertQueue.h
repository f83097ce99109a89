#pragma once
// Inserts held back from the tag trees and applied in key order, so that a long run of
// appends visits each leaf once per queue instead of once per entry. A full queue is applied
// on a worker thread while the next one fills; everything else waits for the worker first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Status.h"
#include "store/cdx/TagTree.h"

namespace zenolt::cdx {

class InsertQueue {
public:
    // trees and key_lengths: one per tag; the trees must outlive the queue and be left to it
    // while Add may have a worker running (call Drain or DrainAll before using them).
    InsertQueue(std::vector<TagTree>* trees, std::vector<uint16_t> key_lengths);
    ~InsertQueue();  // waits for the worker; what is still queued is dropped
    InsertQueue(const InsertQueue&) = delete;
    InsertQueue& operator=(const InsertQueue&) = delete;

    // Bytes of queued keys that make a queue full; 0 inserts at once.
    void set_budget(size_t bytes) { budget_ = bytes; }

    // Queues an entry (or inserts it at once without a budget). The error of an insert held
    // back earlier may come out here: whichever call applies a queue reports its failure.
    Status Add(size_t tag, std::string_view key, uint32_t recno);

    // Waits for the worker; its error stays for the next call that reports.
    void Pause();

    // Waits for the worker and applies what is queued for one tag, or for every tag.
    Status Drain(size_t tag);
    Status DrainAll();

private:
    struct Batch {
        std::string keys;  // key_length bytes each
        std::vector<uint32_t> recnos;
    };

    Status Apply(size_t tag, Batch* batch);  // clears the batch
    Status WaitForWorker();

    std::vector<TagTree>* trees_;
    std::vector<uint16_t> key_lengths_;
    size_t budget_ = 0;
    std::vector<Batch> filling_;  // one per tag
    size_t filling_bytes_ = 0;
    std::vector<Batch> applying_;  // the worker's, one per tag
    std::thread worker_;
    Status worker_status_;  // written by the worker, read after joining it
};

}  // namespace zenolt::cdx
