#pragma once
// The record of a company and the logged-in user, as the host hands it over. Each company context
// holds one; services read the record of the context they are given.

#include <QDate>
#include <QString>
#include <array>
#include <functional>

#include "Decimal.h"

namespace qen {

struct TCompanyRecord {
    QString UserName;              // code of the logged-in user (USR of the suite's tables)
    QString CompNo;                // company number (COMPNO of the system database)
    QString CompName;
    quint8 StoreChType = 0;        // code of stored Chinese text: 0 GB (Simplified), 1 Big5 (Traditional)
    QString CompTitle;             // starts the title line of e-mailed statements
    QString RemarkToVoucher;       // 20 characters, one per bill group: "T" copies the remark into voucher lines
    QString CompUniNo;             // tax registration number
    QString InvoicePeriod;         // "1": two-month invoice periods
    QString LocalCurName;          // captions the local-currency amount columns when not empty
    QString VoucherOnSave;         // 20 characters, one per bill group: "T" builds the voucher on save
    Decimal TaxRate = Decimal(5);  // default tax rate in percent
    QString StockVoucherMode;      // "1" or "2"
    QString RegionMode;            // "2": short upper-case invoice numbers, no bank voucher kinds
    QString FiscalStart;           // first month of the fiscal year as digits (month*100+day above 100)
    QString FiscalYearName;        // first character "2": fiscal year named by the year it ends in
    int AmtPoint = 2;              // decimals of amounts and costs
    int UpPoint = 4;               // decimals of unit prices
    int QtyPoint = 2;              // decimals of quantities
    int TaxPoint = 2;              // decimals of taxes
    int ForeignAmtPoint = 2;       // decimals of amounts in a foreign currency
    QString ChangeCheckedVoucher;  // "T": checked vouchers may be regenerated from their bill
    std::array<int, 38> ColumnWidths{};  // report column widths by column kind
    QDate AccountCloseDate;        // null: no date
    QDate ClaimCloseDate;
    QDate CloseDate;               // bills dated on or before it may not be entered, changed or deleted
    int CalendarMode = 0;          // 1: ROC calendar (year - 1911)
    int NumberLetter = 0;          // 1..48: letter placed before the counter of default number patterns
    quint8 ReconnectData = 0;      // not 0: SetCompanyData reconnects the company database
    std::function<void(const QString&)> HostStatusForm;  // status text of the host; empty: none
    QString VoucherLineOption;     // "T": products with both stock accounts post on them
    QString RebuildOption;         // comma-separated codes read by the balance rebuild
    QString PrdMarkIsNum;          // "T": product marks are numeric
    int LanguageNo = 0;            // 0 Simplified Chinese, 1 Traditional Chinese, 2 English
    quint8 ShowExtras = 1;         // 0: bill windows hide the controls tagged 3
    quint8 VoucherNoByKind = 0;    // not 0: one voucher number series per voucher kind
    QString RefreshName;           // shared table group that SetCompanyData refreshes
    QString VoucherTemplateRequired;  // "T": a bill may not be saved without a voucher template
};

// Mirrors of the current context for the exports, never read by the services: cData points at
// the current context's record (null when there is none); SetCompanyData copies the settings below.
extern TCompanyRecord* cData;

extern int iAMT_PointOfZelk;
extern int iCST_PointOfZelk;
extern int iUP_PointOfZelk;
extern int iQTY_PointOfZelk;
extern int iTAX_PointOfZelk;
extern bool Prd_MarkIsNum;
extern quint8 DisplayChType;  // 0 none, 1 stored GB shown as Big5, 2 stored Big5 shown as GB

}  // namespace qen
