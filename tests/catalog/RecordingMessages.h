#pragma once
// A MessageService that records what it was asked and answers Confirm from a script.

#include <deque>
#include <string>
#include <vector>

#include "platform/MessageService.h"

namespace zenolt {

class RecordingMessages : public MessageService {
public:
    void ShowMessage(const std::string&, const std::string& text, MessageKind kind) override {
        shown.push_back(text);
        kinds.push_back(kind);
    }
    bool Confirm(const std::string&, const std::string& text) override {
        asked.push_back(text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> shown;
    std::vector<MessageKind> kinds;
    std::vector<std::string> asked;
    std::deque<bool> answers;
};

}  // namespace zenolt
