#include "common/BillGroups.h"

namespace qen {

const std::array<QString, kBillGroupCount>& BillGroups() {
    static const std::array<QString, kBillGroupCount> groups = {
        QStringLiteral("PO,PR,SR,SO"),
        QStringLiteral("PC,PB,PD,BW"),
        QStringLiteral("SA,SB,SD"),
        QStringLiteral("LN,LB,BN,BB"),
        QStringLiteral("IC"),
        QStringLiteral("IJ,M7"),
        QStringLiteral("RT,DR,CR"),
        QStringLiteral("PT,DP,CP"),
        QStringLiteral("R0,R1,R2,R3,R4,R5,R6,R7,R8,R9,P0,P2,P3,P4,AT,AD,FD,TX,KL,KM"),
        QStringLiteral("BT,BM"),
        QStringLiteral("ER,EP"),
        QStringLiteral("FX,FZ,F1,F2,F3,F4,F5,F6,F7"),
        QString(),
        QStringLiteral("MB,MD"),
        QStringLiteral("TW,TB,TC"),
        QString(),
        QStringLiteral("ML"),
        QStringLiteral("MM"),
        QStringLiteral("MC"),
        QStringLiteral("LZ"),
    };
    return groups;
}

int BillGroupOf(const QString& bilId) {
    if (bilId.isEmpty()) return 0;
    const auto& groups = BillGroups();
    for (int i = 0; i < kBillGroupCount; ++i)
        if (groups[i].contains(bilId)) return i + 1;
    return 0;
}

bool BillGroupSwitchOn(const QString& switches, int group) {
    return group >= 1 && group <= switches.size() && switches.at(group - 1) == u'T';
}

}  // namespace qen
