/*
 * Builds a plain-text mail for each recipient from a head and a body table and sends the mails
 * through one session. SetMailSource must come first: it stores the report code, the field names
 * and the table pointers, and later calls read the tables afresh, keeping nothing between them.
 * The report code, compared in upper case, picks the columns, the head block and the foot block.
 * MailText joins headLines, bodyLines and footLines; send calls it for the recipients that have an
 * address and records how each one ended. A missing table, field or row gives empty text or a zero
 * sum, not an error.
 */
#include "mail/BatchMail.h"

#include "Calendar.h"
#include "Decimal.h"
#include "Language.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

// A negative count becomes 0, so right, left and centre leave a text wider than its column whole
// and push the rest of the line along instead of cutting it.
QString spaces(int n) { return QString(std::max(0, n), u' '); }
QString dashes(int n) { return QString(n, u'-'); }
QString right(int w, const QString& x) { return spaces(w - AnsiWidth(x)) + x; }
QString left(int w, const QString& x) { return x + spaces(w - AnsiWidth(x)); }
// The middle of the text falls on column 50: a text 20 wide gets 50 - 10 = 40 spaces before it,
// one of 100 or more gets none.
QString centre(const QString& x) { return spaces(50 - AnsiWidth(x) / 2) + x; }
QString money(const Decimal& d) { return d.toString(2); }

// Pairs a field name of the body table with the number of its label among the QENALBM texts.
struct Column {
    const char* field;
    int label;
};

// The columns each layout shows, in order.
QList<Column> columnsOf(const QString& code) {
    // The comparison is exact, so callers pass code(), which is already in upper case. A code not
    // listed here gives an empty list, and knownLayout relies on that.
    if (code == u"QENALB1")
        return {{"BIL_DD", 10121}, {"BIL_NO", 10122}, {"TYPE", 10123}, {"PRD_NAME", 10124}, {"UNIT_NAME", 10125},
                {"QTY", 10126},    {"UP", 10127},     {"AMTN", 10128}, {"AMTN_NO", 10129}};
    if (code == u"QENALA1")
        return {{"BIL_DD", 10130}, {"BIL_NO", 10131}, {"TYPE", 10132}, {"PRD_NAME", 10133}, {"INV_NO", 10134},
                {"QTY", 10135},    {"UP", 10136},     {"AMTN", 10137}, {"AMTN_BALANCE", 10138}};
    if (code == u"QENALA2")
        return {{"LINE", 10139}, {"BIL_DD", 10140}, {"PAY_DD", 10141}, {"TYPE", 10142},
                {"BIL_NO", 10143}, {"AMTN", 10144}, {"SAL_REM", 10145}, {"REM", 10146}};
    if (code == u"QENAL1")
        return {{"LINE", 10147},    {"CUS_NO", 10148}, {"BIL_DD", 10149}, {"PAY_DD", 10150},      {"BIL_NO", 10151},
                {"SAL_REM", 10152}, {"AMTN", 10153},   {"AMTN_C", 10154}, {"AMTN_BALANCE", 10155}};
    if (code == u"QENAN1")
        return {{"CHK_NO", 19104},  {"CHK_TYPE", 19106}, {"Amtn_Rev", 19107},     {"CHK_KND_NAME", 19108},
                {"BANK_NO", 19109}, {"END_DD", 19110},   {"CHK_STS_NAME", 19111}, {"Bacc_Bnk", 19112}};
    if (code == u"QENBN1")
        return {{"CHK_NO", 19104},  {"CHK_TYPE", 19106}, {"Amtn_Rev", 19114}, {"CHK_KND_NAME", 19108},
                {"BANK_NO", 19109}, {"END_DD", 19110},   {"CHK_STS_NAME", 19111}};
    return {};
}

bool numeric(FieldType t) { return t == FieldType::Integer || t == FieldType::Decimal; }

}  // namespace

int AnsiWidth(const QString& text) {
    int w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character stored as a surrogate pair takes two units: the high one counts 2 and the
        // low one is skipped, so the pair counts 2 and not 4.
        if (c.isLowSurrogate()) continue;
        w += c.unicode() < 0x80 ? 1 : 2;
    }
    return w;
}

QStringList TextTableLines(const QStringList& labels, const QList<QStringList>& rows, const QList<bool>& rightAligned) {
    // The labels fix the number of columns: cells beyond them are ignored, and a row that is too
    // short is filled with blanks.
    QList<int> widths;
    for (const QString& l : labels) widths << AnsiWidth(l);
    for (const QStringList& r : rows)
        for (int c = 0; c < widths.size() && c < r.size(); ++c) widths[c] = std::max(widths[c], AnsiWidth(r[c]));
    // With labels "No" and "Amt", the second to the right, and a row "A1", "12.00", the widths are
    // 2 and 5 and the lines read "No   Amt" and "A1 12.00".
    auto line = [&](const QStringList& cells) {
        QStringList out;
        for (int c = 0; c < widths.size(); ++c) {
            const QString v = c < cells.size() ? cells[c] : QString();
            out << (rightAligned.value(c) ? right(widths[c], v) : left(widths[c], v));
        }
        // Padding at the end of a line is cut again, so a wide last column does not leave blanks
        // in the mail.
        QString s = out.join(u' ');
        while (s.endsWith(u' ')) s.chop(1);
        return s;
    };
    // The label line comes out even when there are no rows.
    QStringList lines{line(labels)};
    for (const QStringList& r : rows) lines << line(r);
    return lines;
}

QString MailRunMessage(const MailRun& run, const QString& noAddressText, const QString& failedText) {
    QString m;
    if (!run.withoutAddress.isEmpty()) m = noAddressText + run.withoutAddress.join(u';');
    if (!run.failed.isEmpty()) {
        // The break goes only between two parts; with failures alone the message starts with
        // failedText.
        if (!m.isEmpty()) m += QStringLiteral("\n\r");
        m += failedText + run.failed.join(u';');
    }
    return m;
}

QenBatchMail::QenBatchMail(CompanyContext& ctx) : ctx_(ctx) {}

void QenBatchMail::SetMailSource(const QString& reportCode, const QString& keyField, const QString& filterField,
                                 DataSet* head, DataSet* body) {
    // Only the pointers are kept, so both tables must outlive every later call that reads them.
    code_ = reportCode, keyField_ = keyField, filterField_ = filterField, head_ = head, body_ = body;
}

// Worth asking before a run: with an unknown code MailText still returns a text, but one of blank
// lines only.
bool QenBatchMail::knownLayout() const { return !columnsOf(code()).isEmpty(); }

QString QenBatchMail::text(int n) const { return LoadFormResourceStr(ctx_, QStringLiteral("QENALBM"), n); }

// Reads the keys from keyField_, while the rows and sums of a mail are picked by filterField_.
// Both fields must therefore hold the same trimmed values, or a recipient gets a mail without
// rows.
QStringList QenBatchMail::recipients() const {
    QStringList keys;
    if (!body_ || body_->fieldIndex(keyField_) < 0) return keys;
    const int k = body_->fieldIndex(keyField_);
    for (int r = 0; r < body_->recordCount(); ++r) {
        const QString v = body_->rowValue(r, k).toString().trimmed();
        if (!v.isEmpty() && !keys.contains(v)) keys << v;
    }
    // The mails go out in the order of the keys, not in the order of the body rows.
    keys.sort();
    return keys;
}

int QenBatchMail::headRow(const QString& key) const {
    if (!head_) return -1;
    // The two slip layouts find their head row by CUS_NO whatever key field was set; the others
    // use keyField_. The first matching row wins.
    const int f = head_->fieldIndex(code() == u"QENAN1" || code() == u"QENBN1" ? QStringLiteral("CUS_NO") : keyField_);
    if (f < 0) return -1;
    for (int r = 0; r < head_->recordCount(); ++r)
        if (head_->rowValue(r, f).toString().trimmed() == key) return r;
    return -1;
}

QString QenBatchMail::headValue(int row, const QString& field) const {
    const int f = head_ ? head_->fieldIndex(field) : -1;
    // An absent row or field reads as empty text, so a head line keeps its label and just lacks
    // the value.
    return row < 0 || f < 0 ? QString() : head_->rowValue(row, f).toString();
}

Decimal QenBatchMail::sum(DataSet* table, const QString& field, const QString& key) const {
    Decimal s(0);
    const int f = table ? table->fieldIndex(field) : -1;
    const int k = table ? table->fieldIndex(filterField_) : -1;
    // A field the table does not have sums to 0, so a layout may ask for a column that only some
    // tables carry.
    if (f < 0 || k < 0) return s;
    for (int r = 0; r < table->recordCount(); ++r)
        if (table->rowValue(r, k).toString().trimmed() == key) s = s + Decimal::fromStored(table->rowValue(r, f));
    return s;
}

QString QenBatchMail::cell(DataSet* table, int row, int index) const {
    const QVariant v = table->rowValue(row, index);
    // A null stays blank; without this test an empty amount could print as a number.
    if (v.isNull()) return {};
    const FieldDef& d = table->fieldDefs().at(index);
    switch (d.type) {
    case FieldType::Decimal: return money(Decimal::fromStored(v));
    case FieldType::DateTime: {
        const QDate date = v.toDateTime().date();
        // Language 1 writes dates through R_ChinaToTWData, the others as year/month/day with
        // slashes.
        return ctx_.language() == 1 ? R_ChinaToTWData(date, true) : date.toString(QStringLiteral("yyyy/MM/dd"));
    }
    default: return v.toString();
    }
}

QList<QPair<QString, QString>> QenBatchMail::mailColumns() const {
    QList<QPair<QString, QString>> out;
    // Lists the layout's columns even where the body table lacks the field, whereas bodyLines
    // leaves those out.
    for (const Column& c : columnsOf(code())) out << qMakePair(QString::fromLatin1(c.field).toUpper(), text(c.label));
    return out;
}

QStringList QenBatchMail::headLines(const QString& key) const {
    const QString c = code();
    const int row = headRow(key);
    auto h = [&](const char* f) { return headValue(row, QString::fromLatin1(f)); };
    QStringList l;
    if (c == u"QENAN1" || c == u"QENBN1") {
        // The slips read their head from the first slip of the recipient, or none.
        if (row < 0) return l;
        MSQLTable& cust = sharedTables(ctx_).table(QStringLiteral("CUST"));
        // findKey has to succeed before NAME is read from the shared table; for a customer it does
        // not find, the key stands in for the name.
        const QString name = cust.findKey({key}) ? cust.asString(QStringLiteral("NAME")) : key;
        l << centre(ctx_.record.CompName) << centre(text(c == u"QENAN1" ? 19100 : 19101))
          << text(10109) + u' ' + h("TABLEHEAD") << text(10101) + u' ' + key + u'(' + name + u')' << dashes(100);
        return l;
    }
    if (row < 0) return l;
    if (c == u"QENALB1") {
        const QString th = h("TableHead");
        // The rule above the title is as long as the title is wide, so both are centred alike.
        l << centre(h("CMP_NAME")) << centre(text(10100)) << centre(dashes(AnsiWidth(th))) << centre(th) << dashes(90)
          << left(30, text(10101) + h("CUS_NAME")) + left(30, text(10102) + h("SAL_NAME")) + text(10103) + h("CUS_TEL")
          << left(30, text(10104) + h("CUS_ADR")) + spaces(30) + text(10105) + h("CUS_REM") << dashes(90);
    } else if (c == u"QENALA1" || c == u"QENALA2") {
        const QString head = text(10106) + h("CUS_NAME");
        const int w = AnsiWidth(head);
        // The gap shrinks by one and a half times the width of the head text: at width 20 it is 50
        // - 30 = 20 spaces, and from width 34 on it is 0 and the next text follows directly.
        l << head + spaces(50 - (w + w / 2)) + text(10107) << text(10108) + h("TableHead") << dashes(50);
    } else if (c == u"QENAL1") {
        l << h("CUS_NAME") + u'(' + h("CUS_NO") + u')' << h("CUS_ADR") << h("CUS_TEL");
        MSQLTable& cust = sharedTables(ctx_).table(QStringLiteral("CUST"));
        // A customer missing from CUST has no fax line at all, so the number of head lines varies.
        if (cust.findKey({key})) l << cust.asString(QStringLiteral("FAX"));
        l << centre(text(10107)) << h("CMP_NAME") << h("CMP_ADR")
          << ctx_.record.CompTitle + spaces(10) + text(10109) + h("TableHead") << dashes(50);
    }
    return l;
}

QStringList QenBatchMail::bodyLines(const QString& key) const {
    QStringList labels;
    QList<int> fields;
    QList<bool> rightAligned;
    if (!body_) return {};
    for (const Column& c : columnsOf(code())) {
        const int f = body_->fieldIndex(QString::fromLatin1(c.field));
        // A skipped field gets no label and no alignment either, which keeps the three lists in
        // step by index.
        if (f < 0) continue;
        fields << f;
        labels << text(c.label);
        rightAligned << numeric(body_->fieldDefs().at(f).type);
    }
    const int k = body_->fieldIndex(filterField_);
    QList<QStringList> rows;
    // Without the filter field k is -1, the loop does not run, and only the label line is left.
    for (int r = 0; k >= 0 && r < body_->recordCount(); ++r) {
        if (body_->rowValue(r, k).toString().trimmed() != key) continue;
        QStringList cells;
        for (int f : fields) cells << cell(body_, r, f);
        rows << cells;
    }
    return TextTableLines(labels, rows, rightAligned);
}

QStringList QenBatchMail::footLines(const QString& key) const {
    const QString c = code();
    // Each call scans the whole body table for the key.
    auto S = [&](const char* f) { return sum(body_, QString::fromLatin1(f), key); };
    QStringList l;
    if (c == u"QENALB1") {
        // a and b are amount less received for the QC and BQ fields. With 100 and 30, then 50 and
        // 20, the lines show 70.00 and 30.00 and the total 100.00. Every line adds up to the 80
        // columns of the rule.
        const Decimal a = S("AMTN_QC") - S("AMTN_RCV_QC"), b = S("AMTN_BQ") - S("AMTN_RCV_BQ");
        l << dashes(80)
          << right(30, text(10110)) + right(5, QStringLiteral("(-)")) + right(20, text(10111)) + right(5, QStringLiteral("(=)")) +
                 right(20, text(10112))
          << right(10, text(10113)) + right(20, money(S("AMTN_QC"))) + right(25, money(S("AMTN_RCV_QC"))) + right(25, money(a))
          << right(10, text(10114)) + right(20, money(S("AMTN_BQ"))) + right(25, money(S("AMTN_RCV_BQ"))) + right(25, money(b))
          << right(10, text(10115)) + right(70, money(a + b));
    } else if (c == u"QENALA1") {
        // The four figures form an equation: with AMTN 500, AMTN_INT 200, AMTN_RCV 150 and
        // AMTN_RCV_INT 50 they are 150 + 300 - 100 = 350, which equals AMTN less AMTN_RCV.
        const QString t16 = text(10116), t17 = text(10117);
        l << dashes(105)
          << t16 + spaces(30 - AnsiWidth(t16) - AnsiWidth(t17)) + t17 + right(5, QStringLiteral("(+)")) + right(20, text(10118)) +
                 right(5, QStringLiteral("(-)")) + right(20, text(10119)) + right(5, QStringLiteral("(=)")) + right(20, text(10120))
          << right(30, money(S("AMTN_INT") - S("AMTN_RCV_INT"))) + right(25, money(S("AMTN") - S("AMTN_INT"))) +
                 right(25, money(S("AMTN_RCV") - S("AMTN_RCV_INT"))) + right(25, money(S("AMTN") - S("AMTN_RCV")));
    } else if (c == u"QENALA2") {
        const QString t16 = text(10116), s = money(S("AMTN"));
        l << dashes(78) << t16 + spaces(78 - AnsiWidth(t16) - AnsiWidth(s)) + s;
    } else if (c == u"QENAL1") {
        l << dashes(180)
          << right(160, money(S("AMTN"))) + right(10, money(S("AMTN_C"))) + right(10, money(S("AMTN") + S("AMTN_INT") - S("AMTN_C")));
    } else if (c == u"QENAN1" || c == u"QENBN1") {
        // The slips' sums come from the recipient's head rows (its own totals per slip).
        auto H = [&](const char* f) { return sum(head_, QString::fromLatin1(f), key); };
        // These sums also go through filterField_, so the head table must have that field or all
        // six are 0.
        const Decimal bc = H("AMTN_BC"), bb = H("AMTN_BB"), chk = H("AMTN_CHK"), ot = H("AMTN_OTHER"), arp = H("AMTN_ARP"),
                      irp = H("AMTN_IRP");
        const QString t16 = text(10116);
        l << dashes(100)
          << t16 + QStringLiteral("  ") + text(19115) + u' ' + money(bc) + u' ' + text(19116) + u' ' + money(chk) + u' ' +
                 text(19117) + u' ' + money(arp)
          << spaces(AnsiWidth(t16)) + QStringLiteral("  ") + text(19118) + u' ' + money(bb) + u' ' + text(19119) + u' ' +
                 money(ot) + u' ' + text(19120) + u' ' + money(irp) + spaces(10) + text(19121) + u' ' +
                 money(bc + bb + chk + ot + arp + irp)
          << dashes(100);
    }
    return l;
}

QString QenBatchMail::MailText(const QString& key) const {
    // The text ends with a line end too, since join puts them only between lines.
    return (headLines(key) + bodyLines(key) + footLines(key)).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString QenBatchMail::recipientAddress(const QString& key) const {
    return ExtractMailAddress(LookupName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), key, QStringLiteral("E_MAIL")));
}

MailRun QenBatchMail::send(const MailSettings& server, const QString& fromName, const QString& fromAddress,
                           const QString& subject, const std::function<void(const QString&)>& status) {
    MailRun run;
    auto say = [&](const QString& s) {
        if (status) status(s);
    };
    MailSession session(server);
    // The list is taken once, so i + 1 onwards names exactly the recipients still to come if the
    // run breaks off.
    const QStringList keys = recipients();
    for (int i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        const QString address = recipientAddress(key);
        // A recipient without an address does not end the run and gives no status text.
        if (address.isEmpty()) {
            run.withoutAddress << key;
            continue;
        }
        say(text(13004));
        const MailResult r = session.send({fromName, fromAddress, address, subject, MailText(key), {}});
        if (r.sent()) {
            run.connected = true;
            run.sent << key;
            say(u'(' + key + u')' + text(13005));
            continue;
        }
        run.failed << key;
        // A refused mail counts as connected just like a sent one; other failures leave the flag
        // as it was.
        if (r.status == MailStatus::Refused) run.connected = true;
        say(u'(' + key + u')' + text(r.endsRun() ? 13006 : 13009) + QStringLiteral(" ") + r.detail);
        // With keys A, B, C and D, where B ends the run and D has no address, A is in sent, B and
        // C in failed, and D in withoutAddress.
        if (r.endsRun()) {
            // The connection is gone: the rest are not sent, and are named.
            for (int j = i + 1; j < keys.size(); ++j)
                (recipientAddress(keys[j]).isEmpty() ? run.withoutAddress : run.failed) << keys[j];
            break;
        }
    }
    // Built last, when the lists are complete.
    run.message = MailRunMessage(run, text(19008), text(19007));
    return run;
}

}  // namespace qen
