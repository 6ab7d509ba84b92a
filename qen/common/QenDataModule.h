#pragma once
// The lookup data module the bill and report windows share: single tables of the masters and
// of a few bill tables, opened by the windows that use them.

#include <QObject>

#include "CompanyContext.h"
#include "SqlDataSets.h"

namespace qen {

class TQenDATA : public QObject {
    Q_OBJECT
public:
    explicit TQenDATA(CompanyContext& ctx, QObject* parent = nullptr);

    MSQLTable SALM_Tbl;
    MSQLTable BACC_Tbl;
    MSQLTable Bank_Tbl;
    MSQLTable INV_NO_TBL;
    MSQLTable MF_VHID_Tbl;
    MSQLTable PSWD_Tbl;
    MSQLTable DEPT_CHK_TBL;
    MSQLTable CUST_CHK_TBL;
    MSQLTable TF_AC1TBL;
    MSQLTable CASN_Tbl;
    MSQLTable INDX1;
};

}  // namespace qen
