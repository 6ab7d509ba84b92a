#pragma once
// The table edit bar: edits one table, record by record. Save runs the button's click event,
// the record check and the post in one transaction; a detail window can be shown for a record.

#include <functional>

#include "MHBKey.h"

namespace qen {

class MDBKey : public MHBKey {
    Q_OBJECT
public:
    explicit MDBKey(QObject* parent = nullptr) : MHBKey(parent) {}
    std::function<void(MDBKey&)> detailWindow;
    void showDetail() {
        if (detailWindow) detailWindow(*this);
    }
};

}  // namespace qen
