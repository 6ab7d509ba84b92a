/*
 * Runs the modal dialogs that change the status of the note on the hub's current row, and the one
 * that undoes such a change. The first builds just the fields its operation needs; later code
 * tests a field's pointer before using it, or relies on a related field made for the same
 * operation. Opening refills the fields from the hub, which both dialogs share with their caller.
 * Saving checks the typed codes, gathers the input, calls ChangeNoteStatus, and hands the result
 * to the hub before the dialog closes. The undo dialog plans on opening and acts on confirmation.
 */
#include "notes/ui/QenCCOps.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Calendar.h"
#include "Database.h"
#include "Edits.h"
#include "Language.h"
#include "MForm.h"
#include "MQueryWindow.h"
#include "common/ui/InvModelForm.h"
#include "Prompt.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/ui/EditHook.h"
#include "notes/NoteHub.h"
#include "notes/ui/DialogKeys.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
const QString kHub = QStringLiteral("QENCC");
using Op = NoteOperation;

// The name becomes the Qt object name, which save() searches for when ChangeNoteStatus reports the
// field at fault, so renaming a field here can break that link.
QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(F(name));
    e->setReadOnly(readOnly);
    return e;
}
MCurrencyEdit* amountEdit(QWidget* parent, const char* name, const QString& format) {
    auto* e = new MCurrencyEdit(parent);
    e->setObjectName(F(name));
    e->setDisplayFormat(format);
    e->setValue(Decimal(0));
    return e;
}
bool exists(CompanyContext& ctx, const char* sql, const QVariantList& values) {
    return !Database::firstRow(ctx.orvData(), Sql(QLatin1String(sql), values)).isEmpty();
}
// A missing row, a NULL and a blank value all come back as an empty string, so callers can fall
// back on one test but cannot tell the three apart.
QString firstText(CompanyContext& ctx, const char* sql, const QVariantList& values) {
    const QVariantList r = Database::firstRow(ctx.orvData(), Sql(QLatin1String(sql), values));
    return r.isEmpty() ? QString() : r.at(0).toString().trimmed();
}
// The caption: the dialog's text, the party, "]" and the side after its number.
QString captionOf(CompanyContext& ctx, const QString& set, const NoteHub& hub) {
    // With a text such as "1.ABCDEFGHIJ", mid(2) drops "1." and LeftBytes is asked for at most 8
    // bytes of the rest. A text of two characters or fewer adds nothing to the caption.
    const QString sideText = LoadFormResourceStr(ctx, kHub, hub.side == 1 ? 17021 : 17020);
    return LoadFormResourceStr(ctx, set, 10001) + hub.rowText("Cus_Name") + u']' + LeftBytes(sideText.mid(2), 8);
}
}  // namespace

TQenCcOpForm::TQenCcOpForm(CompanyContext& ctx, NoteHub& hub, NoteOperation o, QWidget* parent)
    : QDialog(parent), op(o), ctx_(ctx), hub_(hub) {
    // The object name comes from the operation's table entry, so one C++ class appears under a
    // different dialog name for each operation.
    setObjectName(QLatin1String(NoteOperationOf(op).dialogClass));
    const auto text = [&](int n) { return LoadFormResourceStr(ctx, kHub, n); };
    auto* main = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    main->addLayout(form);
    Chk_No_Edit = lineEdit(this, "Chk_No_Edit", true);
    form->addRow(text(15001), Chk_No_Edit);
    const bool discount = op == Op::Discount;
    // Amtn_Edit and AMTN_EDIT are separate members that differ only in case: the first shows the
    // row's AMT, the second its AMTN. The discount dialog has both, and there the first takes the
    // object name Amt_Edit.
    Amtn_Edit = lineEdit(this, discount ? "Amt_Edit" : "Amtn_Edit", true);
    form->addRow(text(15002), Amtn_Edit);
    if (discount) {
        AMTN_EDIT = amountEdit(this, "AMTN_EDIT", CurrencyEditFormat(ctx, F("AMT")));
        AMTN_EDIT->setReadOnly(true);
        form->addRow(text(15016), AMTN_EDIT);
    }
    Trs_DD_Edit = new MDateEdit(ctx, this);
    Trs_DD_Edit->setObjectName(F("Trs_DD_Edit"));
    form->addRow(text(15003), Trs_DD_Edit);

    const QString orv = ctx.orvDataName();
    if (op == Op::Collect || op == Op::CashIn || discount) {
        auto* row = new QHBoxLayout;
        Bacc_No_Edit = lineEdit(this, "Bacc_No_Edit");
        Bacc_No_Name = lineEdit(this, "Bacc_No_Name", true);
        row->addWidget(Bacc_No_Edit);
        row->addWidget(Bacc_No_Name);
        Bacc_No_Lab = new QLabel(text(15006), this);
        form->addRow(Bacc_No_Lab, row);
        auto* w = new MQueryWindow(ctx, orv, F("BACC"), F("BACC_NO"), F("ID_CODE"), this);
        w->setObjectName(F("Bacc_Win"));
        if (op == Op::Collect) w->editProgram = F("EMB");
        w->attachTo(Bacc_No_Edit);
        // editingFinished can also fire while the dialog is being hidden; the visibility test
        // keeps the look-up and its message box from running then.
        connect(Bacc_No_Edit, &QLineEdit::editingFinished, this, [this] {
            if (isVisible()) checkAccount();
        });
        // Accounts in the note's currency.
        new EditHook(Bacc_No_Edit, {}, [this, w] {
            // The currency is read when the hook runs, not when the dialog is built, because the
            // hub's row can change between openings. A note without a currency needs both tests,
            // since in SQL a NULL CURID does not equal an empty string.
            const QString cur = hub_.rowText("CUR_ID");
            w->condition = cur.isEmpty() ? Sql(QStringLiteral("(BACC_TYPE = '1') AND ((CURID = '') OR (CURID IS NULL))"))
                                         : Sql(QStringLiteral("(BACC_TYPE = '1') AND (CURID = ?)"), {cur});
        });
    }
    if (op == Op::Endorse) {
        auto* row = new QHBoxLayout;
        Ct_Sup_Edit = lineEdit(this, "Ct_Sup_Edit");
        Ct_Sup_Name = lineEdit(this, "Ct_Sup_Name", true);
        row->addWidget(Ct_Sup_Edit);
        row->addWidget(Ct_Sup_Name);
        form->addRow(text(15007), row);
        auto* w = new MQueryWindow(ctx, orv, F("CUST"), F("CUS_NO"), F("SNM"), this);
        w->setObjectName(F("Cus_Win"));
        w->condition = Sql(QStringLiteral("OBJ_ID <> '1'"));
        w->editProgram = F("EA");
        w->attachTo(Ct_Sup_Edit);
        connect(Ct_Sup_Edit, &QLineEdit::editingFinished, this, [this] {
            if (isVisible()) checkEndorsee();
        });
        Ct_Bil_No_Edit = lineEdit(this, "Ct_Bil_No_Edit");
        form->addRow(text(15008), Ct_Bil_No_Edit);
        Ct_DD_Edit = new MDateEdit(ctx, this);
        Ct_DD_Edit->setObjectName(F("Ct_DD_Edit"));
        form->addRow(text(15009), Ct_DD_Edit);
    }
    if (discount) {
        Cas_Days_Edit = lineEdit(this, "Cas_Days_Edit");
        form->addRow(text(15011), Cas_Days_Edit);
        const QString amt = CurrencyEditFormat(ctx, F("AMT"));
        Amtn_Cas_Edit = amountEdit(this, "Amtn_Cas_Edit", amt);
        form->addRow(text(15012), Amtn_Cas_Edit);
        // The two Amt_ fields of the discount keep four decimal places whatever the settings say,
        // while their Amtn_ partners follow the configured AMT format.
        Amt_Cas_edit = amountEdit(this, "Amt_Cas_edit", QStringLiteral(",0.0000"));
        form->addRow(text(15013), Amt_Cas_edit);
        Amtn_Dif_Cas_Edit = amountEdit(this, "Amtn_Dif_Cas_Edit", amt);
        form->addRow(text(15014), Amtn_Dif_Cas_Edit);
        Amt_Dif_Cas_Edit = amountEdit(this, "Amt_Dif_Cas_Edit", QStringLiteral(",0.0000"));
        form->addRow(text(15015), Amt_Dif_Cas_Edit);
    }
    // One edit serves three operations, and save() passes its value on as the input's interest.
    if (op == Op::Endorse || op == Op::Bounce || discount) {
        Chk_rto_Edit = amountEdit(this, "Chk_rto_Edit", CurrencyEditFormat(ctx, F("AMT")));
        form->addRow(text(15010), Chk_rto_Edit);
    }
    if (op == Op::Bounce || op == Op::Return) {
        auto* row = new QHBoxLayout;
        SAL_NoEdit = lineEdit(this, "SAL_NoEdit");
        SAL_Name = lineEdit(this, "SAL_Name", true);
        row->addWidget(SAL_NoEdit);
        row->addWidget(SAL_Name);
        form->addRow(text(14013), row);
        auto* w = new MQueryWindow(ctx, orv, F("SALM"), F("SAL_NO"), F("NAME"), this);
        w->setObjectName(F("QWinSal_No"));
        // The bound is today at midnight, and the comparison is strict: a DUT_OT_D of today 00:00
        // is already left out, one of tomorrow is still offered. checkSalesperson applies the same
        // rule to a typed code.
        w->condition = Sql(QStringLiteral("(DUT_OT_D IS NULL) OR (DUT_OT_D > ?)"), {QDateTime(QDate::currentDate(), QTime(0, 0))});
        w->attachTo(SAL_NoEdit);
        connect(SAL_NoEdit, &QLineEdit::editingFinished, this, [this] {
            if (isVisible()) checkSalesperson();
        });
    }
    if (NoteOperationHasTemplate(op)) {
        // The object name is spelled Voh_Id_Edit for endorsement and discount and Voh_ID_Edit
        // otherwise. findChild compares names case-sensitively, so the spelling matters when
        // save() looks up a reported field.
        Voh_ID_Edit = lineEdit(this, op == Op::Endorse || discount ? "Voh_Id_Edit" : "Voh_ID_Edit");
        form->addRow(text(15004), Voh_ID_Edit);
        auto* w = new MQueryWindow(ctx, orv, F("MF_VHID"), F("VOH_ID"), F("NAME"), this);
        w->setObjectName(F("VHID_Win"));
        // The bill id depends on the hub's note kind, so the condition is rebuilt whenever the
        // hook runs; the assignment below gives the window a valid condition from the start.
        new EditHook(Voh_ID_Edit, {}, [this, w] { w->condition = Sql(QStringLiteral("BIL_ID = ?"), {billId()}); });
        w->condition = Sql(QStringLiteral("BIL_ID = ?"), {billId()});
        w->attachTo(Voh_ID_Edit);
        // The lookup's edit button opens the templates of this operation's bill id, one editor per dialog.
        w->onEdit = [this](MQueryWindow&) {
            // The editor is searched for among the dialog's children first, so a second click
            // shows the one already made instead of creating another.
            auto* editor = findChild<TINV_MODELForm*>();
            if (!editor) editor = TINV_MODELForm::CreateForBill(ctx_, this, billId());
            editor->showModal();
        };
        connect(Voh_ID_Edit, &QLineEdit::editingFinished, this, [this] {
            if (isVisible()) checkTemplate();
        });
        // A single space stands for "no voucher number" here, in initialize(), view() and save();
        // the click handler trims the text and does nothing when it is then empty.
        Voh_No_Edit = new QPushButton(QStringLiteral(" "), this);
        Voh_No_Edit->setObjectName(F("Voh_No_Edit"));
        Voh_No_Edit->setFlat(true);
        // Without a focus policy the button is skipped when the keyboard handler moves on with
        // focusNextChild.
        Voh_No_Edit->setFocusPolicy(Qt::NoFocus);
        form->addRow(text(15005), Voh_No_Edit);
        // For void, cancel and return the number is only shown. For the others the number is
        // copied first, and the dialog is rejected before the voucher program starts, because a
        // modal dialog still open would block input to the program's window.
        if (op != Op::Void && op != Op::Cancel && op != Op::Return)
            connect(Voh_No_Edit, &QPushButton::clicked, this, [this] {
                const QString no = Voh_No_Edit->text().trimmed();
                if (no.isEmpty()) return;
                reject();
                RunMenuProgram(ctx_, F("MK"), no);
            });
    }
    // The box gets no caption here, since its text depends on the operation and the note's side;
    // initialize() sets it. Its state goes to the input as openItem.
    if (op == Op::Void || op == Op::Endorse || op == Op::Bounce || op == Op::Cancel || op == Op::Return) {
        MCheckBox1 = new QCheckBox(this);
        MCheckBox1->setObjectName(F("MCheckBox1"));
        form->addRow(QString(), MCheckBox1);
    }

    // The helper supplies SaveBtn and ExitBtn, which initialize() and view() use afterwards, so it
    // has to run before the dialog is opened.
    AddNoteDialogButtons(ctx, this, main, SaveBtn, ExitBtn, [this] { save(); });
}

// QDialog's destructor hides the dialog, which finishes the editing of its edit being left: by
// then the dialog's members are gone, so nothing of its edits may run.
TQenCcOpForm::~TQenCcOpForm() { SilenceWidgets(this); }

// The template look-up, its editor and checkTemplate all take the bill id from here, so a template
// offered is judged by the same id when it is checked.
QString TQenCcOpForm::billId() const { return NoteOperationBillId(op, hub_.chkId()); }

// Edit, name and label are switched together. Hiding the edit also turns off checkAccount, which
// accepts a hidden account without looking at it.
void TQenCcOpForm::accountShown(bool shown) {
    if (!Bacc_No_Edit) return;
    Bacc_No_Edit->setVisible(shown);
    Bacc_No_Name->setVisible(shown);
    Bacc_No_Lab->setVisible(shown);
}

// Prepares the dialog for the hub's current row, and is called by both openOnRow() and view().
// Values from an earlier opening must be overwritten here, because the widgets live as long as the
// dialog object does.
void TQenCcOpForm::initialize() {
    setWindowTitle(captionOf(ctx_, textSet(), hub_));
    Chk_No_Edit->setText(hub_.rowText("Chk_No"));
    // A filled CUR_ID marks a foreign-currency note and selects the foreign number of decimals for
    // AMT; an empty one selects the ordinary number. Without a current row the amount is shown as
    // zero.
    const bool foreign = !hub_.rowText("CUR_ID").isEmpty();
    const Decimal amt = hub_.hasRow() ? hub_.List.asDecimal(F("AMT")) : Decimal(0);
    Amtn_Edit->setText(FormatNumber(amt, NumberDisplayFormat(foreign ? ctx_.record.ForeignAmtPoint : ctx_.record.AmtPoint)));
    if (AMTN_EDIT) AMTN_EDIT->setValue(hub_.hasRow() ? hub_.List.asDecimal(F("AMTN")) : Decimal(0));
    Trs_DD_Edit->setDate(QDate::currentDate());
    // Endorsement gets no default template. Its edit may stay empty, which checkTemplate accepts.
    if (Voh_ID_Edit && op != Op::Endorse) Voh_ID_Edit->setText(F("01"));
    if (Voh_No_Edit) Voh_No_Edit->setText(F(" "));
    SaveBtn->setEnabled(true);
    viewing_ = false;
    if (Bacc_No_Edit) {
        Bacc_No_Edit->clear();
        Bacc_No_Name->clear();
        // Cash-in asks for an account only for some note kinds and statuses. The edit was cleared
        // just above, so when it is hidden save() passes an empty account, not one left from an
        // earlier note.
        accountShown(op != Op::CashIn || CashInAsksAccount(hub_.chkId(), hub_.rowText("Chk_Sts")));
        // This must follow accountShown(), which would make the name visible again. checkAccount
        // likewise leaves the name unfilled for a discount.
        if (op == Op::Discount) Bacc_No_Name->hide();
    }
    if (Ct_Sup_Edit) {
        Ct_Sup_Edit->clear();
        Ct_Sup_Name->clear();
        Ct_Bil_No_Edit->setText(hub_.rowText("Ct_Bil_No"));
        Ct_DD_Edit->setDate(QDate::currentDate());
    }
    if (Chk_rto_Edit) Chk_rto_Edit->setValue(Decimal(0));
    if (Cas_Days_Edit) {
        Cas_Days_Edit->clear();
        for (MCurrencyEdit* e : {Amtn_Cas_Edit, Amt_Cas_edit, Amtn_Dif_Cas_Edit, Amt_Dif_Cas_Edit}) e->setValue(Decimal(0));
    }
    if (MCheckBox1) {
        // Only a bounce on side 1 takes text 12005. The last branch of the chain serves bounces on
        // other sides as well as void and return.
        const bool payableBounce = op == Op::Bounce && hub_.side == 1;
        MCheckBox1->setText(op == Op::Endorse   ? LoadFormResourceStr(ctx_, F("QENCC7"), 12004)
                            : op == Op::Cancel  ? LoadFormResourceStr(ctx_, F("QENCC10"), 12004)
                            : payableBounce     ? LoadFormResourceStr(ctx_, F("QENCC9"), 12005)
                                                : LoadFormResourceStr(ctx_, F("QENCC9"), 12004));
    }
    if (SAL_NoEdit) {
        // The note's own salesperson comes first, then the one in the customer's SAL. If that
        // customer has SAL "S01" and SALM gives no name for it, both the code and the name show
        // "S01"; if SAL is empty too, both stay empty.
        QString sal = hub_.rowText("SAL_NO"), name = hub_.rowText("SAL_NAME");
        if (sal.isEmpty() && !hub_.rowText("Cus_No").isEmpty()) {
            sal = firstText(ctx_, "SELECT SAL FROM CUST WHERE CUS_NO = ?", {hub_.rowText("Cus_No")});
            name = sal.isEmpty() ? QString() : firstText(ctx_, "SELECT NAME FROM SALM WHERE SAL_NO = ?", {sal});
            if (name.isEmpty()) name = sal;
        }
        SAL_NoEdit->setText(sal);
        SAL_Name->setText(name);
    }
    Trs_DD_Edit->setFocus();
}

int TQenCcOpForm::openOnRow() {
    initialize();
    return exec();
}

// Shows the stored values of a change already made, without letting them be saved. It fills the
// same fields as openOnRow() and then overwrites them from MF_CHK; if the note is not found, the
// values from initialize() remain.
int TQenCcOpForm::view() {
    initialize();
    // This has to come after initialize(), which resets the flag. Disabling the button is not
    // enough, because the keyboard handler calls save() directly and only the flag stops it there.
    viewing_ = true;
    SaveBtn->setEnabled(false);
    const QString no = hub_.rowText("Chk_No");
    // The values are read by position below, from 0 for TRS_DD to 8 for CT_SUP, so a column added
    // or moved in the SELECT needs the indexes changed with it.
    const QVariantList n = Database::firstRow(
        ctx_.orvData(), Sql(QStringLiteral("SELECT TRS_DD, CAS_DAYS, AMTN_CAS, AMT_CAS, AMTN_DIF_CAS, AMT_DIF_CAS, CT_DD, "
                                           "CT_BIL_NO, CT_SUP FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                            {hub_.chkId(), no}));
    if (!n.isEmpty()) {
        Trs_DD_Edit->setDate(n.at(0).toDateTime().date());
        if (Cas_Days_Edit) {
            // A NULL number of days is shown as an empty field, so it stays distinct from a stored
            // 0.
            Cas_Days_Edit->setText(n.at(1).isNull() ? QString() : QString::number(n.at(1).toInt()));
            Amtn_Cas_Edit->setValue(Decimal::fromVariant(n.at(2)));
            Amt_Cas_edit->setValue(Decimal::fromVariant(n.at(3)));
            Amtn_Dif_Cas_Edit->setValue(Decimal::fromVariant(n.at(4)));
            Amt_Dif_Cas_Edit->setValue(Decimal::fromVariant(n.at(5)));
            const QVariantList h = Database::firstRow(
                ctx_.orvData(), Sql(QStringLiteral("SELECT VOH_ID, VOH_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? ORDER "
                                                   "BY ITM DESC") +
                                        ctx_.dialect().limit(1),
                                    {hub_.chkId(), no}));
            if (!h.isEmpty()) {
                Voh_ID_Edit->setText(h.at(0).toString().trimmed());
                Voh_No_Edit->setText(h.at(1).toString().trimmed().isEmpty() ? F(" ") : h.at(1).toString().trimmed());
            }
        }
        if (Ct_Sup_Edit) {
            Ct_DD_Edit->setDate(n.at(6).toDateTime().date());
            Ct_Bil_No_Edit->setText(n.at(7).toString().trimmed());
            Ct_Sup_Edit->setText(n.at(8).toString().trimmed());
            Ct_Sup_Name->setText(firstText(ctx_, "SELECT SNM FROM CUST WHERE CUS_NO = ?", {Ct_Sup_Edit->text()}));
        }
    }
    return exec();
}

void TQenCcOpForm::refocus(QWidget* w) {
    // Setting the focus at once, inside editingFinished, could be undone by the focus change still
    // in progress. The zero timer waits until the event loop runs again, and with the widget as
    // context the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

// An empty template is valid; a filled one must exist in MF_VHID under this operation's bill id.
// On failure it shows a message, sends the focus back and returns false, which makes save() stop.
bool TQenCcOpForm::checkTemplate() {
    if (!Voh_ID_Edit) return true;
    const QString voh = Voh_ID_Edit->text().trimmed();
    if (voh.isEmpty() || exists(ctx_, "SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?", {billId(), voh})) return true;
    // Number and text set are chosen separately. A wrong template in a discount gives 14002 from
    // the dialog's own set, in a collection 13004 from its own set, and in an endorsement 13004
    // from QENCC2.
    const int tag = op == Op::CashIn || op == Op::Bounce ? 13002 : op == Op::Discount ? 14002 : 13004;
    const QString set = op == Op::Collect || op == Op::Withdraw || op == Op::Pledge || op == Op::CashIn ||
                                op == Op::Bounce || op == Op::Discount
                            ? textSet()
                            : F("QENCC2");
    MessageDlg(LoadFormResourceStr(ctx_, set, tag), MsgDlgType::Information, mbOK);
    refocus(Voh_ID_Edit);
    return false;
}

bool TQenCcOpForm::checkAccount() {
    // isHidden() is true only when the edit itself was hidden, as accountShown() does, whereas
    // isVisible() would also be false merely because the dialog is not on screen.
    if (!Bacc_No_Edit || Bacc_No_Edit->isHidden()) return true;
    const QString acc = Bacc_No_Edit->text().trimmed();
    if (acc.isEmpty()) return true;
    const QVariantList r =
        Database::firstRow(ctx_.orvData(), Sql(QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {acc}));
    if (!r.isEmpty()) {
        if (op != Op::Discount) Bacc_No_Name->setText(r.at(0).toString().trimmed());
        return true;
    }
    // Only collection, cash-in and discount have an account edit, so the last number, 14001, is
    // the discount's.
    const int tag = op == Op::Collect ? 13003 : op == Op::CashIn ? 15002 : 14001;
    MessageDlg(LoadFormResourceStr(ctx_, textSet(), tag), MsgDlgType::Information, mbOK);
    refocus(Bacc_No_Edit);
    return false;
}

bool TQenCcOpForm::checkEndorsee() {
    if (!Ct_Sup_Edit) return true;
    const QString sup = Ct_Sup_Edit->text().trimmed();
    if (sup.isEmpty()) {
        Ct_Sup_Name->clear();
        return true;
    }
    const QVariantList r = Database::firstRow(ctx_.orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"), {sup}));
    if (!r.isEmpty()) {
        Ct_Sup_Name->setText(r.at(0).toString().trimmed());
        return true;
    }
    MessageDlg(LoadFormResourceStr(ctx_, textSet(), 13003), MsgDlgType::Information, mbOK);
    refocus(Ct_Sup_Edit);
    return false;
}

// The name is cleared first, so a refused code never stands beside the previous person's name.
// Unlike the other checks this one shows no message; it only returns the focus.
bool TQenCcOpForm::checkSalesperson() {
    if (!SAL_NoEdit) return true;
    SAL_Name->clear();
    const QString sal = SAL_NoEdit->text().trimmed();
    if (sal.isEmpty()) return true;
    const QVariantList r = Database::firstRow(
        ctx_.orvData(), Sql(QStringLiteral("SELECT NAME FROM SALM WHERE SAL_NO = ? AND ((DUT_OT_D IS NULL) OR (DUT_OT_D > ?))"),
                            {sal, QDateTime(QDate::currentDate(), QTime(0, 0))}));
    if (r.isEmpty()) {
        refocus(SAL_NoEdit);
        return false;
    }
    // A salesperson found with a blank name is shown by code, as initialize() does for the
    // customer's salesperson.
    SAL_Name->setText(r.at(0).toString().trimmed().isEmpty() ? sal : r.at(0).toString().trimmed());
    return true;
}

// Reached from the button and from the keyboard, so it tests viewing_ and the current row itself.
// Nothing is changed until the four checks pass; they run in order and stop at the first failure,
// so at most one message appears.
void TQenCcOpForm::save() {
    if (viewing_ || !hub_.hasRow()) return;
    // A field left with a wrong code is not taken.
    if (!checkTemplate() || !checkAccount() || !checkEndorsee() || !checkSalesperson()) return;
    // The hub fills in what it knows of the note, and the dialog's fields then replace their part
    // of it. Values for fields this dialog does not have stay as the hub gave them, except the
    // template.
    NoteChangeInput in = hub_.input(op);
    in.date = Trs_DD_Edit->date();
    in.dateText = Trs_DD_Edit->text();
    // Without a template edit the hub's template is cleared, so an operation that offers no
    // template does not send one the user never saw.
    if (Voh_ID_Edit) in.vohId = Voh_ID_Edit->text().trimmed();
    else in.vohId.clear();
    if (Bacc_No_Edit) in.account = Bacc_No_Edit->text().trimmed();
    if (MCheckBox1) in.openItem = MCheckBox1->isChecked();
    if (Ct_Sup_Edit) {
        in.ctSup = Ct_Sup_Edit->text().trimmed();
        in.ctBilNo = Ct_Bil_No_Edit->text().trimmed();
        in.ctDd = Ct_DD_Edit->date();
    }
    if (Chk_rto_Edit) in.interest = Chk_rto_Edit->value();
    if (Cas_Days_Edit) {
        // Empty or non-numeric text becomes 0 days, because toInt() returns 0 when it cannot
        // convert.
        in.casDays = Cas_Days_Edit->text().trimmed().toInt();
        in.amtnCas = Amtn_Cas_Edit->value();
        in.amtCas = Amt_Cas_edit->value();
        in.amtnDifCas = Amtn_Dif_Cas_Edit->value();
        in.amtDifCas = Amt_Dif_Cas_Edit->value();
    }
    if (SAL_NoEdit) in.salNo = SAL_NoEdit->text().trimmed();
    NoteChangeResult r;
    // On refusal the dialog stays open with its values kept. The result may name a field by its
    // object name; the focus goes there if this dialog has such a widget.
    if (!ChangeNoteStatus(ctx_, in, r)) {
        QWidget* field = r.field.isEmpty() ? nullptr : findChild<QWidget*>(r.field);
        if (field) field->setFocus();
        return;
    }
    if (Voh_No_Edit) Voh_No_Edit->setText(r.vohNo.isEmpty() ? F(" ") : r.vohNo);
    // The hub is updated only after the change has succeeded and before accept() ends exec(), so
    // the caller finds the row already current. The account name is passed as displayed, and is
    // empty when the dialog has no account field.
    hub_.applyChange(r, Bacc_No_Name ? Bacc_No_Name->text() : QString());
    accept();
}

void TQenCcOpForm::keyPressEvent(QKeyEvent* e) {
    // Keys the shared handler does not take go on to QDialog, which keeps its standard handling.
    if (!HandleNoteDialogKey(e, [this] { save(); }, [this] { reject(); }, [this] { focusNextChild(); })) QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- undo

TQenCc12Form::TQenCc12Form(CompanyContext& ctx, NoteHub& hub, QWidget* parent) : QDialog(parent), ctx_(ctx), hub_(hub) {
    setObjectName(F("TQenCc12Form"));
    auto* main = new QVBoxLayout(this);
    // One label carries either the question or the reason for refusal; it wraps, since both texts
    // vary in length.
    MLabel1 = new QLabel(this);
    MLabel1->setObjectName(F("MLabel1"));
    MLabel1->setWordWrap(true);
    MLabel1->setMinimumWidth(320);
    main->addWidget(MLabel1);
    AddNoteDialogButtons(ctx, this, main, SaveBtn, ExitBtn, [this] { save(); });
}

// The plan is made anew for the current row at each opening and kept for save(). If undo is
// allowed, the question is joined from text 12004, the present status name, 12005, the status to
// be restored, and 12006; otherwise the label gives the refusal.
int TQenCc12Form::openOnRow() {
    const QString set = F("QENCC12");
    setWindowTitle(captionOf(ctx_, set, hub_));
    plan_ = PlanNoteUndo(ctx_, hub_.chkId(), hub_.rowText("Chk_No"), hub_.rowText("Chk_Sts"), hub_.rowText("Cash_ID"));
    if (!plan_.mayUndo) MLabel1->setText(LoadFormResourceStr(ctx_, set, plan_.refusal));
    else
        MLabel1->setText(LoadFormResourceStr(ctx_, set, 12004) + hub_.rowText("Chk_Sts_Name") +
                         LoadFormResourceStr(ctx_, set, 12005) + plan_.restoredName + LoadFormResourceStr(ctx_, set, 12006));
    return exec();
}

// When the label already shows a refusal, confirming simply closes the dialog.
void TQenCc12Form::save() {
    if (!plan_.mayUndo) {
        reject();
        return;
    }
    NoteUndoResult r;
    // The undo can still be refused although the plan allowed it. The reason then replaces the
    // question, if one is given, and mayUndo is cleared, so the next confirmation closes the
    // dialog instead of trying again.
    if (!UndoNoteChange(ctx_, hub_.chkId(), hub_.rowText("Chk_No"), hub_.rowText("Chk_Sts"), r)) {
        if (r.refusal > 0) MLabel1->setText(LoadFormResourceStr(ctx_, r.refusalSet, r.refusal));
        plan_.mayUndo = false;
        return;
    }
    // As with a change, the hub takes over the result before the dialog closes.
    hub_.applyUndo(r);
    accept();
}

void TQenCc12Form::keyPressEvent(QKeyEvent* e) {
    if (!HandleNoteDialogKey(e, [this] { save(); }, [this] { reject(); })) QDialog::keyPressEvent(e);
}

}  // namespace qen
