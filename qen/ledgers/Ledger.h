#pragma once
// The receivable and payable detail ledgers (windows QenAF and QenBF): per customer or supplier
// (or salesman, date, bill kind, batch, middle category, area) and period, the opening balance,
// every item of the period line by line with what the period cleared of it, the receipts,
// payments, offsets and batch write-offs of the period, and what stays open.
//
// The run is set-based: one grouped statement sums the approved clearing lines of every item of
// the side (before and within the period) into a temporary table; the opening balances, the
// items of each bill family and the clearings are written into a temporary work table by
// INSERT ... SELECT; hiding fully cleared items and parties without movement are set operations;
// one ordered read of the work table with its names writes the rows, continuation lines,
// subtotals, group totals and group heads.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "CompanyContext.h"
#include "Decimal.h"
#include "FrameReport.h"

namespace qen {

enum class LedgerSide { Receivable = 1, Payable = 2 };

struct LedgerConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");
    int departmentMode = 1;
    bool includeOpening = true;      // CHK_INT
    int dateBasis = 0;               // COMBODATE: 0 BIL_DD, 1 PAY_DD
    bool pagePerGroup = true;        // CHKPAGE
    bool subtotals = true;           // CHKSUM
    bool showCleared = true;         // CHK_CLS
    bool includeSubordinates = true; // INCLUDESON
    bool showReceipts = false;       // CHKAMTN_RCV
    QString currency;                // CURID_EDIT
    bool showOpenOrders = true;      // CHK_SOPO
    bool showWithoutMovement = true; // AMTN_CHANGE
    bool perCurrency = false;        // CHK_CUR_ID
    QString billKinds;               // ED_DATAEX (earlier edition): ";"-list limiting type 3

    // The window's panel. The date texts, when set, give the dates at run time; a text that is
    // not blank and cannot be read stops the run with a message.
    QDate from, to;
    QString fromText, toText;
    QString rangeFrom, rangeTo;      // customers / suppliers or bill numbers (types 0, 3, area view)
    QString batchFrom, batchTo;      // type 4
    QString categoryFrom, categoryTo;  // type 5 of the receivable ledger
    QString list;                    // salesmen (type 1) or areas (area view)
    QString revalCurrency;           // receivable only: Amtn_Cut for rows of this currency
    Decimal revalRate = Decimal(1);
};

// The settings text of 14 fields (the earlier edition adds the bill kinds as a 15th); a text
// without "," gives the defaults. In drill-in mode only
// the fields a drill-in does not bring are read (`payable` keeps AMTN_CHANGE too).
QString LedgerSettingsText(const LedgerConditions& c);
void ReadLedgerSettings(const QString& text, LedgerConditions& c, bool drillIn = false, bool payable = false);

// What a drill-in string of the statistics asks for.
struct LedgerDrillIn {
    QString fromDate, toDate;        // as a date edit shows them
    int type = 0;
    int kind = 0;                    // 0 plain, 1 salesman view of one party, 2 party view of one salesman
    QString rangeFrom, rangeTo;      // party or category range
    QString list;                    // salesmen or areas
    QString salesman;                // kind 2 (type 0)
    QString party;                   // kind 1 (receivable), or the supplier of the payable salesman view
    QString departments;
    int departmentMode = 1;
    bool includeOpening = true;
    int dateBasis = 0;
    bool includeSubordinates = true;
    bool byCurrency = false;
    QString currency;
    QString marker;                  // "RUNQenAF" / "RUNQenBF"
};
// A field that must be a number and is not.
struct LedgerDrillInError : std::runtime_error {
    int field;
    LedgerDrillInError(int f, const QString& text);
};
// Parses the comma-separated string (each field followed by ","); throws LedgerDrillInError.
LedgerDrillIn ParseLedgerDrillIn(LedgerSide side, const QString& text);

// The drill-in in force for the next run.
struct LedgerDrillState {
    bool active = false;
    int kind = 0;
    QString fromParty;               // receivable type 0: the From party of the drill
    QString salesman, party, salesmen;
    bool byCurrency = false;
    QString currency;
    bool arrived = false;            // the parameters have just arrived
    QString marker;
};

class LedgerReport : public FrameReport {
    Q_OBJECT
public:
    LedgerReport(CompanyContext& ctx, LedgerSide side, QObject* parent = nullptr);
    ~LedgerReport() override;

    LedgerSide side() const { return side_; }
    bool receivable() const { return side_ == LedgerSide::Receivable; }
    QString rightsCode() const; // "UAG" / "UBG"
    int typeCount() const { return receivable() ? 7 : 6; }
    // The area view: type 6 of the receivable ledger, type 5 of the payable one.
    bool areaView(int type) const { return type == (receivable() ? 6 : 5); }
    bool areaView() const { return areaView(conditions.type); }

    LedgerConditions conditions;
    LedgerDrillState drill;

    // FormShow: result and group-head tables, caption and layout.
    void show();
    // Applies a drill-in string (the window shows the error of one that cannot be read).
    void applyDrillIn(const QString& text);
    // The visible columns of the current type and options.
    QStringList typeColumns() const;
    // The heading lines of the printed report.
    void makeHeadingLines();
    // Drill-out from a result row's field: the bill kind and number to open, or nothing.
    std::optional<std::pair<QString, QString>> drillOutTarget(int row, const QString& field);
    bool drillOut(int row, const QString& field);

    // Counts of the statements of the last run (the bench and the tests read it).
    int statementsOfLastRun() const { return statements_; }

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultTables();
    void layoutType();
    void normalizeConditions();

    LedgerSide side_;
    bool defined_ = false;
    int statements_ = 0;
    LedgerDrillState drillForRest_;  // the drill-in of a first-rows run whose rest is unread
    // Where the rest of a first-rows run begins, and what its rows left for the totals (none: the
    // rest is read as a whole run).
    struct Rest;
    std::shared_ptr<Rest> rest_;
};

}  // namespace qen
