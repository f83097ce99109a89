#pragma once
// The find bar's results (FindResultsModel) and the search that fills them (FindRunner): a
// finder runs on a thread of its own and hands batches to the window's thread, so results show
// while the walk goes on. Starting a search cancels the one before; a batch of an older search
// is dropped.

#include <QAbstractTableModel>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "browse/EntryFinder.h"

namespace zenolt::browse {

class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kName, kPath, kDisk, kBox, kSize, kDate };
    static constexpr int kColumnCount = 6;

    explicit FindResultsModel(QObject* parent = nullptr);
    void Clear();
    void Append(std::vector<FoundHit>&& hits);
    const FoundHit* HitAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<FoundHit> hits_;
};

class FindRunner : public QObject {
    Q_OBJECT

public:
    explicit FindRunner(EntryFinder& finder, QObject* parent = nullptr);
    ~FindRunner() override;  // cancels and waits for the running search

    void Start(const FindOptions& options);
    void Cancel();  // the running search stops; Finished still comes
    bool Running() const { return running_; }

signals:
    void Found(std::vector<zenolt::browse::FoundHit> hits);
    // error: empty when the search ran to its end or was cancelled.
    void Finished(bool cancelled, QString error);

private:
    void Join();

    EntryFinder& finder_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    uint64_t generation_ = 0;
    bool running_ = false;
};

}  // namespace zenolt::browse
