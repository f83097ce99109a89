#pragma once
// The data sets a report run can bind to, found by name without regard to case.

#include <string>
#include <vector>

#include "labels/LabelDataSet.h"
#include "platform/Text.h"

namespace zenolt::labels {

class DataSetRegistry {
public:
    void Add(LabelDataSet* data_set) { sets_.push_back(data_set); }
    LabelDataSet* Find(const std::string& name) const {
        for (LabelDataSet* s : sets_) {
            if (EqualsIgnoringAsciiCase(s->Name(), name)) return s;
        }
        return nullptr;
    }
    const std::vector<LabelDataSet*>& all() const { return sets_; }

private:
    std::vector<LabelDataSet*> sets_;
};

}  // namespace zenolt::labels
