#pragma once
// The boundary to whatever shows messages and asks questions: a message box in the window,
// stderr and a terminal prompt on the command line, a recorder in tests.

#include <string>

namespace zenolt {

enum class MessageKind { kInformation, kWarning, kError };

class MessageService {
public:
    virtual ~MessageService() = default;

    // Shows a message with an OK button and returns when it has been seen.
    virtual void ShowMessage(const std::string& caption, const std::string& text,
                             MessageKind kind) = 0;

    // Asks a yes/no question; true for yes.
    virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
};

}  // namespace zenolt
