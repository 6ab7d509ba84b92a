/*
 * Sends the rows of a ledger's result table by mail, giving each chosen customer or salesman the
 * rows of its own code as a plain-text table. The table and key field set by SetMailSource feed
 * RecipientText, which send calls once per recipient; addresses come from the shared CUST and SALM
 * tables. Results are gathered in one MailRun, which separates codes sent, failed and without an
 * address.
 */
#include "mail/LedgerMail.h"

#include "Language.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

QStringList MailCodeList(const QString& text) {
    QStringList codes;
    for (const QString& c : text.split(u';')) {
        const QString t = c.trimmed();
        if (!t.isEmpty()) codes << t;
    }
    return codes;
}

QenLedgerMail::QenLedgerMail(CompanyContext& ctx) : ctx_(ctx) {}

void QenLedgerMail::SetMailSource(DataSet* table, const QString& keyField) { table_ = table, keyField_ = keyField; }

QString QenLedgerMail::text(int n) const { return LoadFormResourceStr(ctx_, QStringLiteral("PEMAIL"), n); }

QString QenLedgerMail::textFileName() const { return ctx_.record.CompNo.trimmed() + QStringLiteral(".TXT"); }

// Without a table the result is empty. An unknown key field gives index -1, which the row loop
// tests, so the text then has the headings but no rows. Keys are trimmed before comparing, so the
// codes passed in must be trimmed too.
QString QenLedgerMail::RecipientText(const QStringList& codes) const {
    if (!table_) return {};
    const int k = table_->fieldIndex(keyField_);
    QStringList labels;
    QList<int> fields;
    QList<bool> rightAligned;
    const auto& defs = table_->fieldDefs();
    for (int f = 0; f < defs.size(); ++f) {
        if (!defs[f].visible) continue;
        fields << f;
        // A column without a display label is headed by its field name.
        labels << (defs[f].displayLabel.isEmpty() ? defs[f].name : defs[f].displayLabel);
        rightAligned << (defs[f].type == FieldType::Decimal || defs[f].type == FieldType::Integer);
    }
    QList<QStringList> rows;
    for (int r = 0; k >= 0 && r < table_->recordCount(); ++r) {
        if (!codes.contains(table_->rowValue(r, k).toString().trimmed())) continue;
        QStringList cells;
        for (int f : fields) cells << table_->displayTextAt(r, f);
        rows << cells;
    }
    return TextTableLines(labels, rows, rightAligned).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString QenLedgerMail::customerAddress(const QString& code) const {
    return ExtractMailAddress(LookupName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), code, QStringLiteral("E_MAIL")));
}

QString QenLedgerMail::salesmanAddress(const QString& code) const {
    MSQLTable& salm = sharedTables(ctx_).table(QStringLiteral("SALM"));
    // findKey places the table on the salesman's record and asString reads from it, so the search
    // has to come first; a code not found gives an empty address.
    return salm.findKey({code}) ? ExtractMailAddress(salm.asString(QStringLiteral("E_MAIL"))) : QString();
}

MailRun QenLedgerMail::send(const MailSettings& server, const LedgerMailRequest& request,
                            const std::function<void(const QString&)>& status) {
    MailRun run;
    auto say = [&](const QString& s) {
        if (status) status(s);
    };
    struct Recipient {
        QString code, address;
    };
    // Customers come before salesmen, and all addresses are looked up before the first mail goes
    // out.
    QList<Recipient> all;
    for (const QString& c : request.customers) all.append({c, customerAddress(c)});
    for (const QString& c : request.salesmen) all.append({c, salesmanAddress(c)});

    QStringList missing;  // in the order visited
    MailSession session(server);
    for (int i = 0; i < all.size(); ++i) {
        const Recipient& r = all[i];
        // A missing address does not end the run; the code is noted in both lists and the next
        // recipient follows.
        if (r.address.isEmpty()) {
            run.withoutAddress << r.code;
            missing << r.code;
            continue;
        }
        const QString rows = RecipientText({r.code});
        MailMessage m{request.fromName, request.fromAddress, r.address, request.subject,
                      request.bodyMode ? rows : QString(), request.attachments};
        if (request.attachmentMode) m.attachments.append({textFileName(), rows.toUtf8()});
        say(text(13004));
        const MailResult result = session.send(m);
        if (result.sent()) {
            run.connected = true;
            run.sent << r.code;
            say(u'(' + r.code + u')' + text(13005));
            continue;
        }
        run.failed << r.code;
        missing << r.code;
        if (!result.endsRun()) {
            // A mail that failed without ending the run still proves that the server was reached.
            run.connected = true;
            say(text(13009) + u' ' + result.detail);
            continue;
        }
        // The connection is gone: nobody after this one gets a mail, and each is named.
        say(u'(' + r.code + u')' + text(13006) + u' ' + result.detail);
        // Example: with A, B, C, D and the connection lost at B, where D has no address, failed
        // holds B and C, withoutAddress holds D, and the message names B;C;D.
        for (int j = i + 1; j < all.size(); ++j) {
            (all[j].address.isEmpty() ? run.withoutAddress : run.failed) << all[j].code;
            missing << all[j].code;
        }
        break;
    }
    if (!missing.isEmpty()) run.message = text(19007) + QStringLiteral("\n\r") + missing.join(u';');
    return run;
}

}  // namespace qen
