#pragma once
// The ledger e-mail: the rows of a detail ledger's result table sent to the parties they belong
// to, each chosen customer or salesman getting the rows of its code (the key field: CUS_UP in
// the customer view, SAL_NO in the salesman view) as a plain-text table of the table's visible
// columns, as the mail body, as an attached text file, or both. The text is built in memory.
//
// Order of calls: SetMailSource(table, keyField); RecipientText(codes) for a preview; send().

#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "MailClient.h"
#include "mail/BatchMail.h"

namespace qen {

struct LedgerMailRequest {
    QString fromName, fromAddress, subject;
    QStringList customers, salesmen;  // codes, in the order typed
    bool bodyMode = true;             // the rows as the mail body
    bool attachmentMode = false;      // the rows as an attached text file
    QList<MailAttachment> attachments;  // further files chosen by the user
};

class QenLedgerMail {
public:
    explicit QenLedgerMail(CompanyContext& ctx);

    // The ledger's result table and the field that names a row's party; the table stays the
    // caller's.
    void SetMailSource(DataSet* table, const QString& keyField);
    QString keyField() const { return keyField_; }

    // The visible columns of the rows whose key is one of `codes`, headed by their labels.
    QString RecipientText(const QStringList& codes) const;
    // Name of the attached text file: the company's code and ".TXT".
    QString textFileName() const;

    QString customerAddress(const QString& code) const;
    QString salesmanAddress(const QString& code) const;

    // One connection, one mail per recipient with an address; a lost connection ends the run
    // and every recipient not reached is named. `status` gets each step's text.
    MailRun send(const MailSettings& server, const LedgerMailRequest& request,
                 const std::function<void(const QString&)>& status = {});

private:
    QString text(int n) const;
    CompanyContext& ctx_;
    DataSet* table_ = nullptr;
    QString keyField_;
};

// A ";"-list of codes as typed: trimmed, empty entries left out.
QStringList MailCodeList(const QString& text);

}  // namespace qen
