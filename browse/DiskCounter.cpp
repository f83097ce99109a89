/*
 * Runs entry counting on a worker thread: each Start joins any earlier thread, then the new one
 * opens its own Catalogue from data_dir and counts each title in turn through a fresh reader. Each
 * count is posted back to the object's thread as a queued call that emits Counted. A shared flag
 * stops the loop between disks, and a generation number lets queued results from an earlier run be
 * dropped.
 */
#include "browse/DiskCounter.h"

#include <QMetaObject>

#include "browse/DiskContents.h"
#include "store/Catalogue.h"

namespace zenolt::browse {

DiskCounter::DiskCounter(QObject* parent) : QObject(parent) {}

DiskCounter::~DiskCounter() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void DiskCounter::Cancel() {
    if (cancel_) cancel_->store(true);
}

void DiskCounter::Start(std::string data_dir, std::vector<std::string> titles) {
    Cancel();
    if (thread_.joinable()) thread_.join();  // stops after the disk it counts
    // Example: a first Start takes generation 1 and a second takes 2, so counts still queued from
    // run 1 fail the check in the posted lambda and are never emitted.
    const uint64_t generation = ++generation_;
    // Each run gets its own flag, so the previous thread keeps the flag that Cancel already set.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, generation, cancel = cancel_, data_dir = std::move(data_dir),
                           titles = std::move(titles)] {
        try {
            Catalogue catalogue(data_dir);
            for (const std::string& title : titles) {
                // Checked only between disks: a disk whose count has begun is always finished
                // first.
                if (cancel->load()) break;
                // A reader for each disk: a writer waits for one disk's count at most.
                CatalogueReader reader = catalogue.Read();
                const uint32_t count = CountDiskEntries(reader, title);
                reader.Close();
                const QString shown = QString::fromStdString(title);
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, shown, count] {
                        if (generation == generation_) emit Counted(shown, count);
                    },
                    Qt::QueuedConnection);
            }
        } catch (const std::exception&) {
            // Counts stay empty; the next reload tries again.
        }
    });
}

}  // namespace zenolt::browse
