#pragma once
// Approved expense claims taken into a deposit/withdrawal document: the claims the claim-number
// lookup offers, the unpaid lines of the chosen claims as a tick list, and the ticked lines as
// the document's withdrawal lines (marked imported), replacing the lines it had.
//
//   ClaimImport pick(doc);
//   pick.condition(numberOnEntry);       // for the lookup
//   if (pick.fill({"BX1", "BX2"})) ...   // false: the claims are not all in one currency (19010)
//   pick.list() ... tick rows (YN "Y")
//   if (pick.confirm()) pick.apply();    // confirm: false with 16035 when nothing is ticked

#include <QString>
#include <QStringList>
#include <memory>

#include "SqlDataSets.h"

namespace qen {

class BankDocument;

class ClaimImport {
public:
    explicit ClaimImport(BankDocument& doc);
    ~ClaimImport();

    // The claims the lookup offers: open, approved, with lines, in the document's currency, and
    // none of whose lines another bank document pays. `numberOnEntry` is the field's value when
    // the clerk entered it (the document's own claims stay offered).
    Sql condition() const;
    // Several claims may be chosen when the head has a department.
    bool allowsSeveral() const;

    bool fill(const QStringList& claims);
    MMemTable& list() { return *list_; }
    void toggle(int row);
    void tickAll(bool on);
    bool confirm();
    void apply();
    // "BX1" for one claim, "BX2-2" for the last of two.
    static QString ClaimNumberText(const QStringList& claimsInLineOrder);

private:
    BankDocument& doc_;
    std::unique_ptr<MMemTable> list_;
};

}  // namespace qen
