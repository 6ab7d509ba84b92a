#pragma once
// The batch e-mail of printed documents: every recipient (a distinct key of the body table)
// gets its own part as a plain-text mail, written by the layout of the report code: head lines
// from the recipient's head row, its body rows in the layout's columns, foot lines with sums.
// Widths count as the old code page counts them: a character outside ASCII counts two.
//
// Order of calls: SetMailSource(...); MailText(key) for any recipient; send(...) for a run.

#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "MailClient.h"

namespace qen {

// Width of a text in the old code page: two for every character outside ASCII.
int AnsiWidth(const QString& text);

// The body rows of a recipient as a text table: a line of column labels, then one line per row;
// columns as wide as their widest entry, numbers and their labels to the right, one space
// between columns.
QStringList TextTableLines(const QStringList& labels, const QList<QStringList>& rows, const QList<bool>& rightAligned);

// The outcome of one run over the recipients.
struct MailRun {
    QStringList sent;
    QStringList withoutAddress;  // no address in the master
    QStringList failed;          // refused, or left unsent when the connection was lost
    bool connected = false;      // the first mail reached the server
    QString message;             // the closing message; empty when everything went
};

class QenBatchMail {
public:
    explicit QenBatchMail(CompanyContext& ctx);

    // The report code picks the layout: "QENALB1", "QENALA1", "QENALA2", "QENAL1", "QENAN1",
    // "QENBN1" (the last two in any case). The tables stay the caller's.
    void SetMailSource(const QString& reportCode, const QString& keyField, const QString& filterField, DataSet* head,
                       DataSet* body);
    QString reportCode() const { return code_; }
    bool knownLayout() const;

    // Distinct non-empty keys of the body table, in order.
    QStringList recipients() const;
    // The recipient's mail text: head lines, body rows, foot lines, joined by line ends.
    QString MailText(const QString& key) const;
    QStringList headLines(const QString& key) const;
    QStringList bodyLines(const QString& key) const;
    QStringList footLines(const QString& key) const;
    // The body table's columns shown in the mail, with their labels.
    QList<QPair<QString, QString>> mailColumns() const;

    // The address of a recipient from the customer master (E_MAIL), reduced to the address.
    QString recipientAddress(const QString& key) const;

    // One connection, one mail per recipient. `status` gets each step's text.
    MailRun send(const MailSettings& server, const QString& fromName, const QString& fromAddress, const QString& subject,
                 const std::function<void(const QString&)>& status = {});

private:
    QString text(int n) const;
    QString code() const { return code_.toUpper(); }
    int headRow(const QString& key) const;
    QString headValue(int row, const QString& field) const;
    Decimal sum(DataSet* table, const QString& field, const QString& key) const;
    QString cell(DataSet* table, int row, int index) const;

    CompanyContext& ctx_;
    QString code_, keyField_, filterField_;
    DataSet* head_ = nullptr;
    DataSet* body_ = nullptr;
};

// The closing message of a run: the recipients without an address after `noAddressText`, the
// ones not sent after a line break and `failedText`; empty when there are none.
QString MailRunMessage(const MailRun& run, const QString& noAddressText, const QString& failedText);

}  // namespace qen
