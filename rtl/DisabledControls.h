#pragma once
// Holds the controls bound to a dataset still for a scope: disabled when made, and when it goes,
// however the scope ends, brought back to how they were, also when the work in between disabled
// them without enabling them again.

#include "DataSet.h"

namespace qen {

class DisabledControls {
public:
    explicit DisabledControls(DataSet& data) : data_(data), wasDisabled_(data.controlsDisabled()) { data_.disableControls(); }
    ~DisabledControls() {
        data_.enableControls();
        if (!wasDisabled_)
            while (data_.controlsDisabled()) data_.enableControls();
    }
    DisabledControls(const DisabledControls&) = delete;
    DisabledControls& operator=(const DisabledControls&) = delete;

private:
    DataSet& data_;
    bool wasDisabled_;
};

}  // namespace qen
