#pragma once
// Errors carry a kind and a message. Engines return Status (or throw ZenoltError where a
// command must stop at its first error); the program's own invariants are asserts.

#include <stdexcept>
#include <string>
#include <utility>

namespace zenolt {

class Status {
public:
    enum class Kind {
        kOk,
        kNotFound,         // a file, table or record that is not there
        kCorruption,       // bytes from a file that break its format; the message says where
        kIoError,          // the operating system refused a read, write, open or lock
        kInvalidArgument,  // a caller passed something unusable
        kBusy,             // a lock could not be had in time
        kLimit,            // a format limit would be exceeded (a table past 2 GiB, ...)
    };

    Status() = default;
    static Status Ok() { return {}; }
    static Status NotFound(std::string msg) { return {Kind::kNotFound, std::move(msg)}; }
    static Status Corruption(std::string msg) { return {Kind::kCorruption, std::move(msg)}; }
    static Status IoError(std::string msg) { return {Kind::kIoError, std::move(msg)}; }
    // An operating-system error: code is the errno value (see ErrnoStatus in platform/Env.h).
    static Status IoError(std::string msg, int code) {
        Status s(Kind::kIoError, std::move(msg));
        s.code_ = code;
        return s;
    }
    static Status InvalidArgument(std::string msg) {
        return {Kind::kInvalidArgument, std::move(msg)};
    }
    static Status Busy(std::string msg) { return {Kind::kBusy, std::move(msg)}; }
    static Status Limit(std::string msg) { return {Kind::kLimit, std::move(msg)}; }

    bool ok() const { return kind_ == Kind::kOk; }
    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    int code() const { return code_; }  // the errno value of an operating-system error, else 0

private:
    friend class ZenoltError;
    Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_ = Kind::kOk;
    std::string message_;
    int code_ = 0;
};

// The exception that stops a command; the window shows what() in a message box, the command
// line prints it on stderr.
class ZenoltError : public std::runtime_error {
public:
    explicit ZenoltError(const Status& status)
        : std::runtime_error(status.message()), kind_(status.kind()) {}
    ZenoltError(Status::Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}

    Status::Kind kind() const { return kind_; }
    // The error as a Status again, for code that passes errors on as values.
    Status status() const { return Status(kind_, what()); }

private:
    Status::Kind kind_;
};

// Throws when status is not ok.
inline void ThrowIfError(const Status& status) {
    if (!status.ok()) {
        throw ZenoltError(status);
    }
}

}  // namespace zenolt
