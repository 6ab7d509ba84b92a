#pragma once
// The data module of the other expense ("EP") and other income ("ER") bills: one head dataset
// per kind (MF_EXP, one bill at a time), the new-record defaults, the renumbering of a new head
// that met a duplicate number, the display texts of tax kinds and share methods and the share
// method last entered. Both bill windows use one instance.

#include <QObject>
#include <QString>

#include "CompanyContext.h"
#include "SqlDataSets.h"

namespace qen {

class ExpenseBill;

class TQENEXPDATA : public QObject {
    Q_OBJECT
public:
    explicit TQENEXPDATA(CompanyContext& ctx, QObject* parent = nullptr) : TQENEXPDATA(ctx, false, parent) {}
    // Whether its bills are the opening bills (OPN_ID "1").
    bool opening() const { return opening_; }

    CompanyContext& ctx;
    MSQLTable TBL_MF_EXP;  // expense heads
    MSQLTable TBL_MF_EXR;  // income heads

    MSQLTable& head(const QString& bilId) { return bilId == u"ER" ? TBL_MF_EXR : TBL_MF_EXP; }
    // The bill of a kind open in a window; nullptr when none is.
    ExpenseBill*& link(const QString& bilId) { return bilId == u"ER" ? income_ : expense_; }

    // Positions the kind's head on one regular bill (false when there is none); an empty number
    // empties the dataset.
    bool loadBill(const QString& bilId, const QString& epNo);
    // After a save: the head holds the bill as written and is kept (filtered on it) instead of
    // read back; false when it does not hold just that bill.
    bool keepSavedBill(const QString& bilId, const QString& epNo);

    // Names of tax kinds "1".."3" and share methods "1".."5"; the code itself otherwise.
    QString taxKindText(const QString& code) const;
    QString shareMethodText(const QString& code) const;
    // The share method of a typed value: "1" .. "5", anything else "1"; remembered for new lines.
    QString takeShareMethod(const QString& typed);
    QString lastShareMethod() const { return lastShare_.isEmpty() ? QStringLiteral("1") : lastShare_; }

protected:
    TQENEXPDATA(CompanyContext& ctx, bool opening, QObject* parent);

private:
    Sql billFilter(const QString& bilId, const QString& epNo) const;
    void setUpHead(MSQLTable& head, const QString& bilId);
    bool renumber(MSQLTable& head, const QString& bilId);
    void sourceBillChecks(DataSet& head);
    ExpenseBill* expense_ = nullptr;
    ExpenseBill* income_ = nullptr;
    QString taxTexts_[3], shareTexts_[5];
    QString lastShare_;
    bool opening_ = false;
};

}  // namespace qen
