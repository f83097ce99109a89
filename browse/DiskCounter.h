#pragma once
// DiskCounter: counts the entries of disks on a thread of its own (each disk's DISKNAME range,
// through a catalogue object of that thread), so the window never waits for a catalogue of a
// million entries to be counted. Counts arrive one disk at a time; a new Start cancels the
// counting before and drops its late counts.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zenolt::browse {

class DiskCounter : public QObject {
    Q_OBJECT

public:
    explicit DiskCounter(QObject* parent = nullptr);
    ~DiskCounter() override;  // cancels and waits

    void Start(std::string data_dir, std::vector<std::string> titles);
    void Cancel();

signals:
    void Counted(QString title, uint count);

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    uint64_t generation_ = 0;
};

}  // namespace zenolt::browse
