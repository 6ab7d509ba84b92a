/*
 * Keeps one head dataset per bill kind over MF_EXP and answers its events. The constructor sets up
 * both heads with a filter on an empty number, so they start without a bill. loadBill then moves
 * the filter and reads again, while keepSavedBill moves the filter only. Posting a new head that
 * meets a duplicate key leads through the post-error handler to renumber and a second post. The
 * opening flag runs through it all: it picks the OPN_ID of new heads, the bills the filter admits
 * and whether the checks before an edit are attached.
 */
#include "expense/QenExpData.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"

namespace qen {

TQENEXPDATA::TQENEXPDATA(CompanyContext& c, bool opening, QObject* parent) : QObject(parent), ctx(c), opening_(opening) {
    setUpHead(TBL_MF_EXP, QStringLiteral("EP"));
    setUpHead(TBL_MF_EXR, QStringLiteral("ER"));
    // The texts have consecutive resource numbers, so code "1" sits at index 0: tax kind "3" is
    // text 10017, share method "5" is text 10040.
    for (int i = 0; i < 3; ++i) taxTexts_[i] = LoadFormResourceStr(ctx, QStringLiteral("QENEXP"), 10015 + i);
    for (int i = 0; i < 5; ++i) shareTexts_[i] = LoadFormResourceStr(ctx, QStringLiteral("QENEXP"), 10036 + i);
}

void TQENEXPDATA::setUpHead(MSQLTable& head, const QString& bilId) {
    head.setObjectName(bilId == u"ER" ? QStringLiteral("TBL_MF_EXR") : QStringLiteral("TBL_MF_EXP"));
    head.databaseName = ctx.orvDataName();
    head.tableName = QStringLiteral("MF_EXP");
    head.setKeyFields(QStringLiteral("EP_ID;EP_NO"));
    head.filter = Sql(QStringLiteral("EP_ID = ? AND EP_NO = ?"), {bilId, QStringLiteral("")});
    head.open();
    head.onNewRecord = [this, bilId](DataSet& d) {
        d.setValue(QStringLiteral("EP_ID"), bilId);
        QDate date = QDate::currentDate();
        const QDate close = ctx.record.CloseDate;
        // A new bill must fall after the closing date. Closed up to 31 March and entered on 20
        // March, it is dated 1 April.
        if (close.isValid() && date <= close) date = close.addDays(1);
        d.setValue(QStringLiteral("EP_DD"), QDateTime(date, QTime(0, 0)));
        d.setValue(QStringLiteral("OPN_ID"), opening_ ? QStringLiteral("1") : QStringLiteral("2"));
    };
    if (bilId == u"EP" && !opening_)
        head.beforeEdit = [this](DataSet& d) { sourceBillChecks(d); };
    // A duplicate key on a new bill: the next number, and the post again.
    head.postRetriesDuplicatesOnly = true;
    head.onPostError = [this, bilId](DataSet& d, const DbError& e, DataAction& action) {
        // Other errors, and duplicates met while changing an existing bill, keep the action the
        // dataset came with; an existing bill is never renumbered here.
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        // The parameter named head hides the method, hence this->.
        action = renumber(this->head(bilId), bilId) ? DataAction::Retry : DataAction::Fail;
    };
}

// A number without pattern steps on by one; a patterned series gives its next number.
bool TQENEXPDATA::renumber(MSQLTable& h, const QString& bilId) {
    const QString old = h.asString(QStringLiteral("EP_NO")).trimmed();
    const QVariantList biln =
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT PAT FROM BILN WHERE BIL_ID = ?"), {bilId}));
    // A missing BILN row is not the same as an empty pattern: it takes the series path too.
    const QString next = !biln.isEmpty() && biln.at(0).toString().trimmed().isEmpty()
                             ? IncrementBillNo(old)
                             : TakeNextBillNo(ctx, bilId, 0, h.asDateTime(QStringLiteral("EP_DD")).date());
    // Posting the same number again would only meet the same duplicate, so this ends the retries.
    if (next.isEmpty() || next == old) return false;
    h.setValue(QStringLiteral("EP_NO"), next);
    return true;
}

// A bill handed over by a TB bill is changed only while its approval is open, and only by its
// maker or one of the maker's superiors.
void TQENEXPDATA::sourceBillChecks(DataSet& d) {
    const QString pcNo = d.asString(QStringLiteral("PC_NO")).trimmed();
    if (pcNo.isEmpty() ||
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_TB WHERE TB_NO = ?"), {pcNo})).isEmpty())
        return;
    const QString epNo = d.asString(QStringLiteral("EP_NO")).trimmed();
    const auto refuse = [&](int n) {
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QENEXP"), n), MsgDlgType::Information, mbOK);
        Abort();
    };
    // One filled field of the two is enough to refuse. A null counts as empty, and a bill without
    // an SH_DJ row passes.
    if (!Database::firstRow(ctx.orvData(),
                            Sql(QStringLiteral("SELECT 1 FROM SH_DJ WHERE BIL_ID = 'EP' AND BIL_NO = ? AND "
                                               "(COALESCE(USR_CLOSE, '') <> '' OR COALESCE(PRE_CHK_MAN, '') <> '')"),
                                {epNo}))
             .isEmpty())
        refuse(19010);
    if (!CanActForUser(ctx, d.asString(QStringLiteral("USR")).trimmed(), QStringLiteral("EP"))) refuse(19011);
}

bool TQENEXPDATA::loadBill(const QString& bilId, const QString& epNo) {
    MSQLTable& h = head(bilId);
    // Unsaved changes are dropped here, so a caller that wants them must post first.
    if (h.isEditing()) h.cancel();
    h.filter = billFilter(bilId, epNo);
    h.refresh();
    return !h.isEmpty();
}

// A null OPN_ID counts as "2", which keeps such bills among the regular ones.
Sql TQENEXPDATA::billFilter(const QString& bilId, const QString& epNo) const {
    return Sql(QStringLiteral("EP_ID = ? AND EP_NO = ? AND ") +
                   (opening_ ? QStringLiteral("OPN_ID = '1'") : QStringLiteral("COALESCE(OPN_ID, '2') <> '1'")),
               {bilId, epNo.isNull() ? QStringLiteral("") : epNo});
}

bool TQENEXPDATA::keepSavedBill(const QString& bilId, const QString& epNo) {
    MSQLTable& h = head(bilId);
    // Only the head's number is trimmed, so epNo has to come in trimmed.
    if (h.isEditing() || h.recordCount() != 1 || h.asString(QStringLiteral("EP_NO")).trimmed() != epNo) return false;
    h.filter = billFilter(bilId, epNo);
    return true;
}

QString TQENEXPDATA::taxKindText(const QString& code) const {
    const int i = code.toInt();
    // The length test keeps "01" from passing as 1; text that is no number converts to 0 and falls
    // out of the range.
    return code.size() == 1 && i >= 1 && i <= 3 ? taxTexts_[i - 1] : code;
}

QString TQENEXPDATA::shareMethodText(const QString& code) const {
    const int i = code.toInt();
    return code.size() == 1 && i >= 1 && i <= 5 ? shareTexts_[i - 1] : code;
}

QString TQENEXPDATA::takeShareMethod(const QString& typed) {
    const QString t = typed.trimmed();
    const int i = t.toInt();
    // The fallback is remembered as well: typing "7" after "3" makes "1" the method for the next
    // lines.
    lastShare_ = t.size() == 1 && i >= 1 && i <= 5 ? t : QStringLiteral("1");
    return lastShare_;
}

}  // namespace qen
