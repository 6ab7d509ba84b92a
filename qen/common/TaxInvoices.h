#pragma once
// Tax invoice of a bill (INV_NO): the invoice window's logic. New invoices of other-income and
// other-expense bills wait in the bill's work set until the bill stores them. Messages of set INV_NO.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "CompanyContext.h"
#include "Decimal.h"
#include "common/InvoiceBooks.h"
#include "SqlDataSets.h"

namespace qen {

// What the bill hands over; InvNo comes back as saved (empty after a void or delete).
struct INV_NO_Rec {
    QString InvNo, CusNo;
    Decimal Amt, Tax;
    QDate InvDate;
    int SalesSide = 0;  // 1 sales, 0 purchase
    int TaxKind = 0;    // 1 to 3 as TAX_ID1; others none
    QString InvFormat, Dep, MethId;
    bool Editable = true;
    QString BillId;
    bool AutoNumber = false;
};

// The invoices a bill has not stored yet, in memory with the columns of INV_NO.
class TaxInvoiceWorkSet {
public:
    explicit TaxInvoiceWorkSet(CompanyContext& ctx);
    MMemTable& data() { return data_; }
    bool contains(const QString& invNo);
    // The bill was cancelled: forgets every invoice.
    void clear();
    // The bill is saved: writes the invoices into INV_NO, all or none, then forgets them.
    void store();

private:
    CompanyContext& ctx_;
    MMemTable data_;
};

// Declaration period year * 100 + month of a date (ROC years mod 100; an odd month moves to the
// even one with two-month periods).
int DeclarationPeriod(const TCompanyRecord& rec, const QDate& date);
// Whether a bill id keeps a voucher category (PC TW EP SB PB BW BP ZC).
bool HasMethId(const QString& billId);
// Format code of a format list entry for a side; entry of a format code (0 for unknown).
QString FormatCodeOfEntry(bool salesSide, int entry);
int FormatEntryOf(const QString& formatCode);

// How the invoice window shows its amounts: AMT with the company's amount decimals and no
// separators ("0", "0.00"), blank when 0; TAX as "#,##0.00".
QString InvoiceAmountFormat(const TCompanyRecord& rec);
QString InvoiceAmountText(const TCompanyRecord& rec, const Decimal& amt);
inline const QString kInvoiceTaxFormat = QStringLiteral("#,##0.00");
QString InvoiceTaxText(const Decimal& tax);

class TaxInvoiceEditor {
public:
    TaxInvoiceEditor(CompanyContext& ctx, TaxInvoiceWorkSet& work);

    // Opening: picks the dataset, edits or appends the row and fills it from the record.
    void prepare(const INV_NO_Rec& rec);
    // Showing and activation of the window.
    void show();
    void activate();

    DataSet& data() { return *data_; }
    bool usesWorkSet() const { return data_ == &work_.data(); }
    const INV_NO_Rec& record() const { return rec_; }
    bool salesSide() const { return rec_.SalesSide == 1; }
    bool editable() const { return rec_.Editable; }
    bool result() const { return result_; }
    bool voidEnabled() const { return voidEnabled_; }
    bool numberReadOnly() const { return numberReadOnly_; }
    int numberMaxLength() const { return numberMaxLength_; }  // 0: unlimited
    bool methIdVisible() const { return HasMethId(rec_.BillId); }
    int formatEntry() const { return formatEntry_; }
    QStringList formatItems() const;
    QString caption() const;
    QString amountLabel() const;
    QString totalText() const;
    InvoiceBookState& bookState() { return book_; }

    // Field events.
    void enterNumber();
    bool leaveNumber();  // false: refused (10092), the remembered number is back
    void enterDate();
    void leaveDate();
    void enterBuyerNo();
    void leaveBuyerNo();
    void selectFormat(int entry);
    void selectTaxKind(int entry);       // 0 taxable, 1 zero rate, 2 exempt
    void selectDeduction(int entry);     // 0..3
    void amountsTyped() { amountsTyped_ = true; }
    void leaveMethId();
    // Leaving the book-number field with the text typed or picked (set back to what it shows).
    BookNoResult leaveBookNumber(QString& bookNoText);
    // Period, kind and department of the invoice's books: the kind of the format list's entry
    // once the user changed the format, else of the format code.
    InvoiceBookKey bookKey() const;
    // The formula editor saved a formula: the check code is computed again.
    void formulaSaved();
    void splitAmountForFormat();
    void deriveMethId();

    // Buttons; true when the window closes. After a refused confirm, refusedAtPeriod() tells
    // whether the period (else the number) wants the focus. A confirm whose proposed number
    // another desk took meanwhile saves the invoice under the book's next number and says so
    // (10094). After a confirm that failed in posting, a format change takes no new number from
    // the book until a check code was given by the built-in rule.
    bool confirm();
    bool refusedAtPeriod() const { return refusedAtPeriod_; }
    bool exit();
    bool voidInvoice();
    bool deleteInvoice();
    // The window closes: a row still being edited is cancelled.
    void close();
    // The invoice as the caller gets it back.
    INV_NO_Rec takeRecord() const { return rec_; }

private:
    void fillParties();
    void rememberInvoice();
    void takeBookNumber();
    void computeCheckCode();
    // Runs a write in one transaction; a database error rolls it back, brings the row back to what
    // was being edited (`before`, else as it is now) and tells the user. False when refused or failed.
    bool writeGuarded(const std::function<bool()>& body, const DataSet::EditSnapshot* before = nullptr);
    bool existsInInvNo(const QString& invNo);
    bool numberUsed(const QString& invNo);

    CompanyContext& ctx_;
    TaxInvoiceWorkSet& work_;
    MSQLTable invNo_;
    DataSet* data_ = nullptr;
    INV_NO_Rec rec_;
    Decimal handedTax_, rememberedAmt_, rememberedTax_;
    QString rememberedNo_, rememberedBuyerNo_, rememberedFormat_, openedNo_;
    QDate rememberedDate_;
    bool isNew_ = false, amountsTyped_ = false, formatChanged_ = false, result_ = false;
    bool voidEnabled_ = false, numberReadOnly_ = false, showing_ = false, modified_ = false, refusedAtPeriod_ = false;
    bool confirmPostFailed_ = false;
    int numberMaxLength_ = 0, formatEntry_ = 0, deductionEntry_ = 0;
    InvoiceBookState book_;
};

// The voucher categories of the tax return (set TAXCA, code and name) in a lookup table of its own,
// in a work file of the temporary folder that goes with the object.
class TaxCategoryList {
public:
    // Names in the language of `ctx`'s company.
    explicit TaxCategoryList(const CompanyContext& ctx);
    ~TaxCategoryList();
    TaxCategoryList(const TaxCategoryList&) = delete;
    TaxCategoryList& operator=(const TaxCategoryList&) = delete;

    QString connectionName() const { return connection_; }
    QString tableName() const { return table_; }
    // "01" to "23" with their names, in order.
    static QVector<std::pair<QString, QString>> entries(const CompanyContext& ctx);

private:
    void release();
    QString connection_, table_, file_;
};

// Head and lines of the invoice print: the head holds the invoice's fields and those of the bill's
// head dataset (when given) that the invoice lacks, the lines the invoice. One row each.
void FillInvoicePrintData(DataSet& invoice, DataSet* billHead, MMemTable& head, MMemTable& lines);

// Sets the host's status text when the company record has a status window.
void SetHostStatusText(CompanyContext& ctx, const QString& text);

}  // namespace qen
