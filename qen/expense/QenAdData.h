#pragma once
// The data module of the opening payable ("EP") and receivable ("ER") bills: the same heads,
// defaults and renumbering as the other expense and income bills' module, on the bills with
// OPN_ID "1".

#include "expense/QenExpData.h"

namespace qen {

class TQENADDATA : public TQENEXPDATA {
    Q_OBJECT
public:
    explicit TQENADDATA(CompanyContext& ctx, QObject* parent = nullptr) : TQENEXPDATA(ctx, true, parent) {}
};

}  // namespace qen
