/*
 * Keeps the find bar's hits in a six-column table model and runs each search on a worker thread.
 * FindRunner::Start cancels and joins the previous thread, bumps generation_, and starts a thread
 * that calls the finder. Every batch and the final Finished are queued to the runner's own thread
 * through invokeMethod. A queued call whose generation is no longer current does nothing. The
 * model only grows through Append, which adds rows at the end, and only empties through Clear.
 */
#include "browse/FindResults.h"

#include <QMetaObject>

#include "browse/DiskContents.h"

namespace zenolt::browse {

// ---- results

FindResultsModel::FindResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void FindResultsModel::Clear() {
    beginResetModel();
    hits_.clear();
    endResetModel();
}

void FindResultsModel::Append(std::vector<FoundHit>&& hits) {
    // Returning early avoids a beginInsertRows call whose last row would come before its first.
    if (hits.empty()) return;
    const int first = int(hits_.size());
    // Both row bounds are inclusive: with 10 rows and 3 new hits, rows 10 to 12 are inserted.
    beginInsertRows({}, first, first + int(hits.size()) - 1);
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()),
                 std::make_move_iterator(hits.end()));
    endInsertRows();
}

const FoundHit* FindResultsModel::HitAt(const QModelIndex& index) const {
    // Yields nullptr for an invalid index or a row past the end, so callers must check it.
    return index.isValid() && index.row() < int(hits_.size()) ? &hits_[size_t(index.row())]
                                                              : nullptr;
}

int FindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(hits_.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    const FoundHit* hit = HitAt(index);
    if (hit == nullptr) return {};
    const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
    if (role == Qt::ToolTipRole) return text(hit->disk + ": " + hit->path);
    if (role == Qt::TextAlignmentRole && index.column() == kSize) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kName:
            return text(hit->name);
        case kPath:
            return text(hit->path);
        case kDisk:
            return text(hit->disk);
        case kBox:
            return text(hit->box);
        case kSize:
            // A folder, or a hit with no size, shows an empty cell.
            return hit->size && !hit->folder ? text(SizeWithUnits(*hit->size)) : QString();
        case kDate:
            return text(hit->date.ToIsoText());
    }
    return {};
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[] = {"Name", "Path", "Disk", "Box", "Size", "Date"};
    // A section outside 0..5 yields an empty QVariant.
    return section >= 0 && section < kColumnCount ? QString(kTitles[section]) : QVariant();
}

// ---- runner

FindRunner::FindRunner(EntryFinder& finder, QObject* parent) : QObject(parent), finder_(finder) {
    // Registering the type lets a vector of hits travel through queued signal connections.
    qRegisterMetaType<std::vector<zenolt::browse::FoundHit>>();
}

FindRunner::~FindRunner() {
    // Cancels, then joins, so the worker never outlives this object or finder_.
    Cancel();
    Join();
}

void FindRunner::Cancel() {
    if (cancel_) cancel_->store(true);
}

void FindRunner::Join() {
    if (thread_.joinable()) thread_.join();
}

void FindRunner::Start(const FindOptions& options) {
    Cancel();
    // A cancelled walk stops at its next record: the wait is short.
    Join();
    const uint64_t generation = ++generation_;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    // Only the latest search reaches the window: older batches still queued are dropped.
    const auto post = [this, generation](auto&& deliver) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, deliver] {
                // A delivery from a superseded search is dropped, including its Finished, so
                // running_ is left to the newest search.
                if (generation == generation_) deliver();
            },
            Qt::QueuedConnection);
    };
    thread_ = std::thread([this, options, cancel = cancel_, post] {
        QString error;
        try {
            finder_.Find(
                options,
                [&](std::vector<FoundHit>&& hits) {
                    // A shared_ptr lets the copyable queued lambda carry the batch without copying
                    // its hits.
                    auto shared = std::make_shared<std::vector<FoundHit>>(std::move(hits));
                    post([this, shared] { emit Found(std::move(*shared)); });
                },
                *cancel);
        } catch (const std::exception& e) {
            // The exception's text becomes the error; Finished is posted either way.
            error = QString::fromUtf8(e.what());
        }
        // Read after Find returns, so a cancel that arrives during the last batch still counts.
        const bool cancelled = cancel->load();
        post([this, cancelled, error] {
            // Cleared on the runner's thread, so Running() reads it without a race.
            running_ = false;
            emit Finished(cancelled, error);
        });
    });
}

}  // namespace zenolt::browse
