// The module's exports, bound by name by the host, and what runs when the module is loaded.
#include "ClassRegistry.h"
#include "common/CompanyData.h"
#include "common/QenDataModule.h"
#include "common/Formats.h"
#include "HeadPanel.h"
#include "common/ui/FormatWidgets.h"
#include "common/ui/InvModelForm.h"
#include "MForm.h"
#include "MPrintWindow.h"
#include "common/ProcessingTrade.h"
#include "common/Rights.h"
#include "common/EntryPoints.h"
#include "expense/QenExpData.h"
#include "expense/ui/QenDA.h"
#include "expense/ui/QenExp.h"
#include "expense/ui/QenDN.h"
#include "fax/ui/QENAT.h"
#include "fax/ui/QenAR.h"
#include "fax/FaxPrint.h"
#include "notesreports/ui/Qencd.h"
#include "notesreports/ui/QenCg.h"
#include "notesreports/ui/QenCe.h"
#include "notesreports/ui/QenCh.h"
#include "notesreports/ui/qencf.h"
#include "notesreports/ui/Qenci.h"
#include "notesreports/ui/Qencn.h"
#include "notesreports/ui/Qenck.h"
#include "expense/ui/QenFC.h"
#include "receiptreports/ui/QenAE.h"
#include "receiptreports/ui/QenAEB.h"
#include "receiptreports/ui/QenAO.h"
#include "receiptreports/ui/QenAP.h"
#include "receipts/QenAAData.h"
#include "receipts/ui/QenAA.h"
#include "notes/Qenoutdm.h"
#include "notes/ui/QenCA.h"
#include "notes/ui/QenCC.h"
#include "notes/ui/QenCC41.h"
#include "bank/QenOutBankData.h"
#include "bank/ui/BankWindow.h"
#include "bank/ui/QenDE.h"
#include "bank/ui/QenDI.h"
#include "bank/ui/QenDJ.h"
#include "balances/ui/QenAK.h"
#include "bank/ui/QenDF.h"
#include "bank/ui/QenDH.h"
#include "bank/ui/QenDK.h"
#include "multi/ui/QenAB.h"
#include "writeoff/ui/QenAC.h"
#include "writeoff/ui/QenBR.h"
#include "writeoff/ui/QenBS.h"
#include "slips/SlipPrint.h"
#include "slips/IssuePrint.h"
#include "mail/ui/QenAL.h"
#include "mail/ui/QenALB.h"
#include "mail/ui/Qenala.h"
#include "slips/ui/QenAN.h"
#include "slips/ChequePrint.h"
#include "slips/ui/QenCB1.h"
#include "cheques/ui/QenCJ.h"
#include "cheques/ui/QenCJ2.h"
#include "cheques/ui/QenCL.h"
#include "mail/ui/Qenalbm.h"
#include "mail/ui/PEMail.h"
#include "statistics/ui/QenAI.h"
#include "statistics/ui/QenAJ.h"
#include "statistics/ui/QenAH.h"
#include "statistics/ui/QenBK.h"
#include "ledgers/ui/QenAF.h"
#include "balances/ui/QenAM.h"
#include "balances/ui/QenAQ.h"
#include "balances/ui/QenAS.h"
#include "ledgers/ui/QenBG.h"
#include "posting/AssetReaders.h"
#include "posting/BankReaders.h"
#include "posting/IncomeExpenseReaders.h"
#include "posting/ManufacturingReaders.h"
#include "posting/NoteReaders.h"
#include "posting/OrderLoanReaders.h"
#include "posting/ReceiptReaders.h"
#include "posting/StockReaders.h"
#include "posting/TradeReaders.h"
#include "posting/TransferBillReaders.h"

// Hooks the module up to its host in two stages. Loading the library constructs g_moduleLoad,
// whose constructor fills ClassRegistry with factories for data modules and windows, registers
// voucher readers and print templates, installs two services and rebuilds a work table if a
// company is open. After that the host binds the exports by name: SetCompanyData first, the DoQen
// functions while it runs, ExitDLL last. Windows of one family share a data module through
// InstanceVariable, matched by company context. The macro gives the exports unmangled names and
// default visibility, which the lookup by plain text depends on.
#define QEN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// A window on the data module it shares with its twins (receipt and payment on TQenAAData, the
// note entries on TQENOUTDATA). The host makes the module before them; a window opened on its
// own makes one that lives as long as the window.
template <typename Form, typename Data>
QObject* windowOnDataModule(const QString& dataClass, qen::CompanyContext& ctx, QObject* parent) {
    // InstanceVariable gives the address of the variable that holds the data module, not the
    // module itself. It is dereferenced at once, so the address has to be valid even while the
    // variable still holds null.
    QObject** instance = qen::InstanceVariable(dataClass);
    // Sharing needs two things: the object has the expected class (qobject_cast gives null for a
    // null pointer or another class) and it was made for this very context. Contexts are compared
    // by address, so two of them opened on the same company count as different and do not share
    // data.
    if (auto* data = qobject_cast<Data*>(*instance); data && &data->ctx == &ctx)
        return new Form(ctx, *data, qobject_cast<QWidget*>(parent));
    // The form takes the data module by reference in its constructor, so the module has to exist
    // first and starts without a parent. This function does not put it into the instance variable.
    auto* data = new Data(ctx);
    auto* form = new Form(ctx, *data, qobject_cast<QWidget*>(parent));
    // From here on the form owns the module. Qt deletes children in the QObject part of the
    // destructor, after the form's own destructor has run, so the form's reference stays good
    // during its cleanup.
    data->setParent(form);
    return form;
}
template <typename Form>
QObject* receiptWindow(qen::CompanyContext& ctx, QObject* parent) {
    // The type and the text have to name the same class. If they differed, the cast in
    // windowOnDataModule would fail and the window would make a data module of its own, without
    // any error to show why the twins no longer share.
    return windowOnDataModule<Form, qen::TQenAAData>(QStringLiteral("TQenAAData"), ctx, parent);
}
template <typename Form>
QObject* noteWindow(qen::CompanyContext& ctx, QObject* parent) {
    // The instance named here is also the one bankWindow looks up, there as the parent of the bank
    // half rather than as the data of the window.
    return windowOnDataModule<Form, qen::TQENOUTDATA>(QStringLiteral("TQENOUTDATA"), ctx, parent);
}

// A bank document window on the bank half of TQENOUTDATA. The half is a child of the notes and
// bank data module the host made, one per company; without that module it lives with the window.
template <typename Form>
QObject* bankWindow(qen::CompanyContext& ctx, QObject* parent) {
    // Null when no such module has been made. The search and the making of a shared half are then
    // both skipped, and the window gets its own half at the end of the function.
    QObject* module = *qen::InstanceVariable(QStringLiteral("TQENOUTDATA"));
    // Only direct children are looked at, and only one made for this context is taken. As a new
    // half is made just when none matched, this function adds no second one for the same module
    // and context.
    qen::TQenOutBankData* half = nullptr;
    if (module)
        for (auto* c : module->findChildren<qen::TQenOutBankData*>(QString(), Qt::FindDirectChildrenOnly))
            if (&c->ctx == &ctx) half = c;
    // The module as parent is what lets the next window find the half. Example: TQenDcaForm is
    // opened first and makes it; TQenDcbForm, opened for the same context, finds it among the
    // children and works on the same object.
    if (!half && module) half = new qen::TQenOutBankData(ctx, module);
    // The form does not become the owner here. The half stays with the module when the window
    // closes, ready for the next bank window.
    if (half) return new Form(ctx, *half, qobject_cast<QWidget*>(parent));
    // Made without a parent because its later owner, the form, needs it as a constructor argument
    // and does not exist yet.
    half = new qen::TQenOutBankData(ctx);
    auto* form = new Form(ctx, *half, qobject_cast<QWidget*>(parent));
    // The half has no other owner in this branch; without this line nothing here would see to its
    // deletion.
    half->setParent(form);
    return form;
}

// An other expense, income or opening bill window on the data module its kind shares (the
// instance of `dataClass`), made like the receipt's.
template <typename Form, typename Data>
QObject* windowOnData(qen::CompanyContext& ctx, QObject* parent, const QString& dataClass) {
    // Same rule as in windowOnDataModule: an instance of the right class and the same context is
    // shared, while null, another class or another context leads to a module made just for this
    // window. Only the order of the arguments differs, with the class name last.
    QObject** instance = qen::InstanceVariable(dataClass);
    if (auto* data = qobject_cast<Data*>(*instance); data && &data->ctx == &ctx)
        return new Form(ctx, *data, qobject_cast<QWidget*>(parent));
    auto* data = new Data(ctx);
    auto* form = new Form(ctx, *data, qobject_cast<QWidget*>(parent));
    // Only a module made here is given to the form. A shared one keeps its owner in the branch
    // above, so closing one window does not take the data away from its twin.
    data->setParent(form);
    return form;
}
template <typename Form>
QObject* expenseWindow(qen::CompanyContext& ctx, QObject* parent) {
    // TQENEXPForm and TQENEXRForm both come through here, so they meet on one TQENEXPDATA when the
    // instance variable holds one for their context.
    return windowOnData<Form, qen::TQENEXPDATA>(ctx, parent, QStringLiteral("TQENEXPDATA"));
}
template <typename Form>
QObject* openingWindow(qen::CompanyContext& ctx, QObject* parent) {
    // The opening bills have a data module of their own, apart from that of the expense bills, so
    // the two families never share an object through these helpers.
    return windowOnData<Form, qen::TQENADDATA>(ctx, parent, QStringLiteral("TQENADDATA"));
}

// Load time: the work table of the processing-trade contracts is rebuilt for the company the
// host has open.
struct ModuleLoad {
    // Runs while the library is being loaded, before the host can call SetCompanyData, so nothing
    // in here may count on the company record having been handed over. The lambdas create nothing
    // until they are called with a context and a parent. Their code lies in this library, which
    // therefore has to stay loaded as long as the registry may call them.
    ModuleLoad() {
        // The kit asks the module for the company's number formats (the rights service is the
        // common subsystem's own).
        qen::ClassRegistry::add(QStringLiteral("TQenDATA"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // A data module is passed the parent as the plain QObject it came as, because it needs
            // an owner and not a place on the screen. The window factories cast it instead.
            return new qen::TQenDATA(ctx, parent);
        });
        // The voucher template editor, also openable on its own through the host.
        qen::ClassRegistry::add(QStringLiteral("TINV_MODELForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // A factory receives only a context and a parent, so the editor's remaining argument
            // has to be fixed here for windows opened through the registry.
            return new qen::TINV_MODELForm(ctx, QStringLiteral("RT"), qobject_cast<QWidget*>(parent));
        });
        // The ageing analyses of both sides.
        qen::ClassRegistry::add(QStringLiteral("TQenAIForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // The registry deals in QObject parents while a window needs a QWidget. For a null
            // parent or one that is not a widget the cast gives null, and the window is then made
            // without a parent. The same holds for the other window factories in this constructor.
            return new qen::TQenAIForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The text is the key by which the class is looked up; the host's --open accepts it too
        // when no export has that name. Nothing ties it to the class created in the lambda, so a
        // renamed class has to be changed in both places.
        qen::ClassRegistry::add(QStringLiteral("TQenBIForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBIForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenAJForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenAJForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBJForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBJForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The receivable and payable statistics and the yearly receivable statistics.
        qen::ClassRegistry::add(QStringLiteral("TQenAHForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // The lambda captures nothing and gets its context with each call, so one registration
            // serves whichever context the caller passes.
            return new qen::TQenAHForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBHForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBHForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The key follows the spelling of the class, with small letters, whereas the export is
        // spelled DoQenBK. Take the key from here and not from the export when opening the window
        // by class name.
        qen::ClassRegistry::add(QStringLiteral("TQenbkForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenbkForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The receivable and payable balances.
        qen::ClassRegistry::add(QStringLiteral("TQenAMForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Given the context alone, this window needs no data module made before it, unlike the
            // receipt, note, bank, expense and opening bill windows below.
            return new qen::TQenAMForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBMForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBMForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The customer and supplier account overviews and the customer statement of account.
        qen::ClassRegistry::add(QStringLiteral("TQenAQForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenAQForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBQForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBQForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenASForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenASForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The receivable and payable detail ledgers.
        qen::ClassRegistry::add(QStringLiteral("TQenAFForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenAFForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBFForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBFForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The receivable and payable summaries.
        qen::ClassRegistry::add(QStringLiteral("TQenAGForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenAGForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBGForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBGForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The voucher engine's readers of the module's own bills.
        qen::RegisterReceiptReaders();
        // None of the reader registrations takes a context, so they are done even when the module
        // is loaded with no company open.
        qen::RegisterBankReaders();
        qen::RegisterNoteReaders();
        qen::RegisterIncomeExpenseReaders();
        qen::RegisterTradeReaders();
        qen::RegisterOrderLoanReaders();
        qen::RegisterTransferBillReaders();
        qen::RegisterStockReaders();
        qen::RegisterAssetReaders();
        // A further group of readers needs its own call in this run; including its header alone
        // registers nothing here.
        qen::RegisterManufacturingReaders();
        // The single-customer receipt: its data module first, then the window on it.
        qen::ClassRegistry::add(QStringLiteral("TQenAAData"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // This factory only creates the object. The windows do not call it: they look into
            // InstanceVariable("TQenAAData"), so sharing works only if whoever called the factory
            // has seen to it that the variable is filled.
            return new qen::TQenAAData(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQenAAForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Goes through receiptWindow rather than a plain new, because the form's constructor
            // wants the data module as well as the context.
            return receiptWindow<qen::TQenAAForm>(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBAForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // The twin of the window above on the same data module: what one of them changes in
            // the shared object is there for the other as well.
            return receiptWindow<qen::TQenBAForm>(ctx, parent);
        });
        // The note entry windows on their data module.
        qen::ClassRegistry::add(QStringLiteral("TQENOUTDATA"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // This object may carry bank halves as direct children, added by bankWindow. Deleting
            // it deletes them too, so bank windows that work on such a half have to be gone by
            // then.
            return new qen::TQENOUTDATA(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCaForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Opened with no TQENOUTDATA in place, this window makes a private one, which
            // bankWindow will not see because it looks only at the instance variable.
            return noteWindow<qen::TQenCaForm>(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCbForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return noteWindow<qen::TQenCbForm>(ctx, parent);
        });
        // The note status hub.
        qen::ClassRegistry::add(QStringLiteral("TQenCcForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Made from the context alone: through this code it gets no reference to the
            // TQENOUTDATA that the note entry windows work on.
            return new qen::TQenCcForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The batch slips of notes.
        qen::ClassRegistry::add(QStringLiteral("TQenCC41Form"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCC41Form(ctx, qobject_cast<QWidget*>(parent));
        });
        // The keys of this group are not spelled alike: "TQenCC41Form" above, but "TQenCc42Form"
        // here and a small second c in the next two. They repeat the class names letter for
        // letter.
        qen::ClassRegistry::add(QStringLiteral("TQenCc42Form"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCc42Form(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCc45Form"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCc45Form(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCc421Form"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCc421Form(ctx, qobject_cast<QWidget*>(parent));
        });
        // The bank documents: deposit and withdrawal, transfer.
        qen::ClassRegistry::add(QStringLiteral("TQenDcaForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // The form works on the bank half, not on TQENOUTDATA itself, so its constructor takes
            // a TQenOutBankData where the note windows take the whole module.
            return bankWindow<qen::TQenDcaForm>(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQenDcbForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Uses the same half as the window above when both are opened for one context and the
            // notes and bank module exists.
            return bankWindow<qen::TQenDcbForm>(ctx, parent);
        });
        // The account movement reports and the rebuild of the monthly account totals.
        qen::ClassRegistry::add(QStringLiteral("TQenDeForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDeForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenDgForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDgForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenDJForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDJForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The rebuild of the receivable and payable balances.
        qen::ClassRegistry::add(QStringLiteral("TQenAkForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenAkForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The bank funds forecast, the bank reconciliation and the working-capital forecast.
        qen::ClassRegistry::add(QStringLiteral("TQenDfForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDfForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenDhForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDhForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenDKForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDKForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The transfer between group companies.
        qen::ClassRegistry::add(QStringLiteral("TQENDIForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Although it stands among the bank windows, it is made from the context alone and
            // does not pass through bankWindow.
            return new qen::TQENDIForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The multi-party receipt and payment slips.
        qen::ClassRegistry::add(QStringLiteral("TQenABForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenABForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBBForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBBForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The batch write-offs of receivables and payables.
        qen::ClassRegistry::add(QStringLiteral("TQenACForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenACForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBCForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBCForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The payables clearing simulation.
        qen::ClassRegistry::add(QStringLiteral("TQenBRForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBRForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The report of the clearing simulations.
        qen::ClassRegistry::add(QStringLiteral("TQENBSForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENBSForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The other expense and income bills: their data module, then the windows on it.
        qen::ClassRegistry::add(QStringLiteral("TQENEXPDATA"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Has to be made, and be in its instance variable, before the two windows below if
            // they are to share it. Opened without it, they still work, each on a module of its
            // own.
            return new qen::TQENEXPDATA(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQENEXPForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // The template argument picks the window while expenseWindow fixes the data class, so
            // the two expense and income factories cannot end up on different data classes by
            // mistake.
            return expenseWindow<qen::TQENEXPForm>(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQENEXRForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return expenseWindow<qen::TQENEXRForm>(ctx, parent);
        });
        // The opening payable and receivable bills: their data module, then the windows on it.
        qen::ClassRegistry::add(QStringLiteral("TQENADDATA"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Its parent decides how long it lives. The opening bill windows hold references to
            // it, so that parent should not go away while one of them is open.
            return new qen::TQENADDATA(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQENBDForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // The payable and the receivable window both use openingWindow and so meet on one
            // TQENADDATA for the same context.
            return openingWindow<qen::TQENBDForm>(ctx, parent);
        });
        qen::ClassRegistry::add(QStringLiteral("TQENADForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return openingWindow<qen::TQENADForm>(ctx, parent);
        });
        // The expense claim reports and the other income and expense detail reports.
        qen::ClassRegistry::add(QStringLiteral("TQENDNFORM"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENDNFORM(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQENDOFORM"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENDOFORM(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenAEForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenAEForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBEForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBEForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // From here to Tqenbpform the classes, and so their keys, are written in small letters
        // after the T, unlike the exports such as DoQenAEB.
        qen::ClassRegistry::add(QStringLiteral("Tqenaebform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::Tqenaebform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("Tqenbebform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::Tqenbebform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("Tqenaoform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::Tqenaoform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("Tqenboform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::Tqenboform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("Tqenapform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::Tqenapform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("Tqenbpform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::Tqenbpform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQENFCForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENFCForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQENFDForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENFDForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The fax remittance entry and its detail and summary reports.
        qen::ClassRegistry::add(QStringLiteral("TQenARForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenARForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // FORM in capitals is part of this class name and of the next one; the entry window above
        // ends in Form.
        qen::ClassRegistry::add(QStringLiteral("TQENATFORM"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENATFORM(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQENAUFORM"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENAUFORM(ctx, qobject_cast<QWidget*>(parent));
        });
        // The notes reports.
        qen::ClassRegistry::add(QStringLiteral("TQENCDForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENCDForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCgForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCgForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCFForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCFForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCIForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCIForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenCeForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCeForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenChForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenChForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // Another key that ends in capitals, while its neighbours among the notes reports end in
        // Form.
        qen::ClassRegistry::add(QStringLiteral("TQENCNFORM"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENCNFORM(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenckForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenckForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The expense claims.
        qen::ClassRegistry::add(QStringLiteral("TQenDAForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenDAForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The receipt and payment slip print windows and their default templates.
        qen::ClassRegistry::add(QStringLiteral("TQenANForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenANForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenBNForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenBNForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // Not a window factory: the call registers templates and takes no context, so like the
        // readers it is done whether or not a company is open.
        qen::RegisterSlipTemplates();
        // The payment request and its default template.
        qen::ClassRegistry::add(QStringLiteral("TQenALForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenALForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // Stands beside the window that uses these templates. As all of this happens at load time,
        // the templates are registered before the host can open that window.
        qen::RegisterRequestTemplates();
        qen::ClassRegistry::add(QStringLiteral("TQenALAForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenALAForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQenALBForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenALBForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The template calls are separate for slips, requests, issues, cheques and faxes. Dropping
        // one leaves the windows registered, so the gap would show only when something is printed.
        qen::RegisterIssueTemplates();
        qen::ClassRegistry::add(QStringLiteral("TQenCB1Form"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQenCB1Form(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::RegisterChequeTemplates();
        qen::RegisterFaxTemplates();
        // The cheque issuing worksheet and the batch issue of notes payable.
        qen::ClassRegistry::add(QStringLiteral("TQENCJForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENCJForm(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TQENCLForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            return new qen::TQENCLForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The mail windows the print dialogs and the ledgers open.
        qen::ClassRegistry::add(QStringLiteral("Tqenalbmform"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // This window has no DoQen export, so it is reached by class name: from the module's
            // own windows, or from the host with --open Tqenalbmform.
            return new qen::Tqenalbmform(ctx, qobject_cast<QWidget*>(parent));
        });
        qen::ClassRegistry::add(QStringLiteral("TPEMailForm"), [](qen::CompanyContext& ctx, QObject* parent) -> QObject* {
            // Also without an export. Opened through --open, it comes up by way of runMdiChild, as
            // does any window class the host finds by its registered name.
            return new qen::TPEMailForm(ctx, qobject_cast<QWidget*>(parent));
        });
        // The call returns a reference to the service, and the assignment puts this function in
        // place of whatever was there. The context comes with each request, so the formats are
        // those of the asking panel's company and not of the one open at load time.
        qen::HeadPanel::numberFormatService() = [](qen::CompanyContext& ctx, const QString& kind) {
            return qen::CurrencyEditFormat(ctx, kind);
        };
        // Printed layouts get the texts and fonts of the company's language.
        qen::MPrintWindow::layoutService() = [](qen::CompanyContext& ctx, qen::ReportLayout& layout) {
            // The layout arrives by reference, so the conversion works on the caller's own layout
            // and there is nothing to return.
            qen::ConvertReportFonts(ctx, layout);
        };
        // Both tests are needed: the library can be loaded with no current context, or with one
        // that is not open yet, and the rebuild needs a database. The host opens the company and
        // logs in before loading, so there it does run. A company opened later gets no rebuild
        // from here.
        if (qen::CompanyContext* ctx = qen::CompanyContext::current())
            if (ctx->isOpen()) qen::RebuildProcessingTradeTable(*ctx);
    }
} g_moduleLoad;
}  // namespace

// The host hands over the address of its variable that holds the company record.
QEN_EXPORT void SetCompanyData(qen::TCompanyRecord** record) { qen::ApplyCompanyData(record ? *record : nullptr); }

// The host calls this once its event loop has ended or its batch run is done, with the company
// context still set as the current one. Windows that need the module's database should not be used
// after it.
QEN_EXPORT void ExitDLL() { qen::CloseCompanyDatabase(); }

// The exports below all have this shape: each passes its own name as text to RunEntryPoint and
// returns that call's int. The compiler does not compare text and name, so a copied line with the
// old text would build and run the wrong function. The call carries no argument; a hand-over text
// such as a bill number reaches the opened window by way of the host.
QEN_EXPORT int DoQenAA() { return qen::RunEntryPoint(QStringLiteral("DoQenAA")); }
// These functions count on an order the host keeps: SetCompanyData has been called and the host
// functions are installed before the first of them runs.
QEN_EXPORT int DoQenBA() { return qen::RunEntryPoint(QStringLiteral("DoQenBA")); }
QEN_EXPORT int DoQenAB() { return qen::RunEntryPoint(QStringLiteral("DoQenAB")); }
QEN_EXPORT int DoQenBB() { return qen::RunEntryPoint(QStringLiteral("DoQenBB")); }
QEN_EXPORT int DoQenAC() { return qen::RunEntryPoint(QStringLiteral("DoQenAC")); }
QEN_EXPORT int DoQenBC() { return qen::RunEntryPoint(QStringLiteral("DoQenBC")); }
QEN_EXPORT int DoQenBR() { return qen::RunEntryPoint(QStringLiteral("DoQenBR")); }
QEN_EXPORT int DoQenBS() { return qen::RunEntryPoint(QStringLiteral("DoQenBS")); }
// The order of these definitions has no effect on the lookup, which goes by name alone.
QEN_EXPORT int DoQenAG() { return qen::RunEntryPoint(QStringLiteral("DoQenAG")); }
QEN_EXPORT int DoQenBG() { return qen::RunEntryPoint(QStringLiteral("DoQenBG")); }
QEN_EXPORT int DoQenAI() { return qen::RunEntryPoint(QStringLiteral("DoQenAI")); }
QEN_EXPORT int DoQenBI() { return qen::RunEntryPoint(QStringLiteral("DoQenBI")); }
QEN_EXPORT int DoQenAJ() { return qen::RunEntryPoint(QStringLiteral("DoQenAJ")); }
QEN_EXPORT int DoQenBJ() { return qen::RunEntryPoint(QStringLiteral("DoQenBJ")); }
QEN_EXPORT int DoQenAH() { return qen::RunEntryPoint(QStringLiteral("DoQenAH")); }
QEN_EXPORT int DoQenBH() { return qen::RunEntryPoint(QStringLiteral("DoQenBH")); }
QEN_EXPORT int DoQenBK() { return qen::RunEntryPoint(QStringLiteral("DoQenBK")); }
// The names are resolved at run time, so taking one out does not stop the module from loading. The
// host's callEntryPoint returns false for it, and --open then tries the text as a window class.
QEN_EXPORT int DoQenAF() { return qen::RunEntryPoint(QStringLiteral("DoQenAF")); }
QEN_EXPORT int DoQenBF() { return qen::RunEntryPoint(QStringLiteral("DoQenBF")); }
QEN_EXPORT int DoQenAM() { return qen::RunEntryPoint(QStringLiteral("DoQenAM")); }
QEN_EXPORT int DoQenBM() { return qen::RunEntryPoint(QStringLiteral("DoQenBM")); }
QEN_EXPORT int DoQenAQ() { return qen::RunEntryPoint(QStringLiteral("DoQenAQ")); }
QEN_EXPORT int DoQenBQ() { return qen::RunEntryPoint(QStringLiteral("DoQenBQ")); }
QEN_EXPORT int DoQenAS() { return qen::RunEntryPoint(QStringLiteral("DoQenAS")); }
// The class key cannot be had by trading Do for T and adding Form: that would give TQenCAForm,
// while the registered key is "TQenCaForm".
QEN_EXPORT int DoQenCA() { return qen::RunEntryPoint(QStringLiteral("DoQenCA")); }
QEN_EXPORT int DoQenCB() { return qen::RunEntryPoint(QStringLiteral("DoQenCB")); }
QEN_EXPORT int DoQenCC() { return qen::RunEntryPoint(QStringLiteral("DoQenCC")); }
QEN_EXPORT int DoQenCC41() { return qen::RunEntryPoint(QStringLiteral("DoQenCC41")); }
QEN_EXPORT int DoQenCC42() { return qen::RunEntryPoint(QStringLiteral("DoQenCC42")); }
QEN_EXPORT int DoQenCC45() { return qen::RunEntryPoint(QStringLiteral("DoQenCC45")); }
// The lookup compares whole names, so DoQenCC, DoQenCC42 and DoQenCC421 are three separate exports
// although each begins with the one before.
QEN_EXPORT int DoQenCC421() { return qen::RunEntryPoint(QStringLiteral("DoQenCC421")); }
QEN_EXPORT int DoQenDCA() { return qen::RunEntryPoint(QStringLiteral("DoQenDCA")); }
QEN_EXPORT int DoQenDCB() { return qen::RunEntryPoint(QStringLiteral("DoQenDCB")); }
QEN_EXPORT int DoQenDE() { return qen::RunEntryPoint(QStringLiteral("DoQenDE")); }
QEN_EXPORT int DoQenDG() { return qen::RunEntryPoint(QStringLiteral("DoQenDG")); }
QEN_EXPORT int DoQenDI() { return qen::RunEntryPoint(QStringLiteral("DoQenDI")); }
QEN_EXPORT int DoQenAK() { return qen::RunEntryPoint(QStringLiteral("DoQenAK")); }
QEN_EXPORT int DoQenDJ() { return qen::RunEntryPoint(QStringLiteral("DoQenDJ")); }
QEN_EXPORT int DoQenDF() { return qen::RunEntryPoint(QStringLiteral("DoQenDF")); }
QEN_EXPORT int DoQenDH() { return qen::RunEntryPoint(QStringLiteral("DoQenDH")); }
QEN_EXPORT int DoQenDK() { return qen::RunEntryPoint(QStringLiteral("DoQenDK")); }
// Symbol names are case-sensitive: the host has to ask for DoQenExp exactly, and DoQenEXP would
// not be found.
QEN_EXPORT int DoQenExp() { return qen::RunEntryPoint(QStringLiteral("DoQenExp")); }
QEN_EXPORT int DoQenExr() { return qen::RunEntryPoint(QStringLiteral("DoQenExr")); }
QEN_EXPORT int DoQenAE() { return qen::RunEntryPoint(QStringLiteral("DoQenAE")); }
QEN_EXPORT int DoQenBE() { return qen::RunEntryPoint(QStringLiteral("DoQenBE")); }
QEN_EXPORT int DoQenAEB() { return qen::RunEntryPoint(QStringLiteral("DoQenAEB")); }
QEN_EXPORT int DoQenBEB() { return qen::RunEntryPoint(QStringLiteral("DoQenBEB")); }
QEN_EXPORT int DoQenAO() { return qen::RunEntryPoint(QStringLiteral("DoQenAO")); }
QEN_EXPORT int DoQenBO() { return qen::RunEntryPoint(QStringLiteral("DoQenBO")); }
QEN_EXPORT int DoQenAP() { return qen::RunEntryPoint(QStringLiteral("DoQenAP")); }
QEN_EXPORT int DoQenBP() { return qen::RunEntryPoint(QStringLiteral("DoQenBP")); }
QEN_EXPORT int DoQenFC() { return qen::RunEntryPoint(QStringLiteral("DoQenFC")); }
QEN_EXPORT int DoQenFD() { return qen::RunEntryPoint(QStringLiteral("DoQenFD")); }
QEN_EXPORT int DoQenAR() { return qen::RunEntryPoint(QStringLiteral("DoQenAR")); }
QEN_EXPORT int DoQenAT() { return qen::RunEntryPoint(QStringLiteral("DoQenAT")); }
QEN_EXPORT int DoQenAU() { return qen::RunEntryPoint(QStringLiteral("DoQenAU")); }
QEN_EXPORT int DoQenCD() { return qen::RunEntryPoint(QStringLiteral("DoQenCD")); }
QEN_EXPORT int DoQenCG() { return qen::RunEntryPoint(QStringLiteral("DoQenCG")); }
QEN_EXPORT int DoQenCE() { return qen::RunEntryPoint(QStringLiteral("DoQenCE")); }
QEN_EXPORT int DoQenCF() { return qen::RunEntryPoint(QStringLiteral("DoQenCF")); }
QEN_EXPORT int DoQenCH() { return qen::RunEntryPoint(QStringLiteral("DoQenCH")); }
QEN_EXPORT int DoQenCI() { return qen::RunEntryPoint(QStringLiteral("DoQenCI")); }
QEN_EXPORT int DoQenCK() { return qen::RunEntryPoint(QStringLiteral("DoQenCK")); }
QEN_EXPORT int DoQenCN() { return qen::RunEntryPoint(QStringLiteral("DoQenCN")); }
QEN_EXPORT int DoQenDN() { return qen::RunEntryPoint(QStringLiteral("DoQenDN")); }
QEN_EXPORT int DoQenDO() { return qen::RunEntryPoint(QStringLiteral("DoQenDO")); }
QEN_EXPORT int DoQenAD() { return qen::RunEntryPoint(QStringLiteral("DoQenAD")); }
QEN_EXPORT int DoQenBD() { return qen::RunEntryPoint(QStringLiteral("DoQenBD")); }
QEN_EXPORT int DoQenDA() { return qen::RunEntryPoint(QStringLiteral("DoQenDA")); }
QEN_EXPORT int DoQenAL() { return qen::RunEntryPoint(QStringLiteral("DoQenAL")); }
QEN_EXPORT int DoQenALA() { return qen::RunEntryPoint(QStringLiteral("DoQenALA")); }
QEN_EXPORT int DoQenALB() { return qen::RunEntryPoint(QStringLiteral("DoQenALB")); }
QEN_EXPORT int DoQenAN() { return qen::RunEntryPoint(QStringLiteral("DoQenAN")); }
QEN_EXPORT int DoQenBN() { return qen::RunEntryPoint(QStringLiteral("DoQenBN")); }
// Apart from DoQenCB in spite of the shared beginning: each hands over a different text, and the
// registry has a separate class for TQenCbForm and TQenCB1Form.
QEN_EXPORT int DoQenCB1() { return qen::RunEntryPoint(QStringLiteral("DoQenCB1")); }
QEN_EXPORT int DoQenCJ() { return qen::RunEntryPoint(QStringLiteral("DoQenCJ")); }
// A new entry point needs a line like these with its name in both places and, if it opens a new
// window, a factory in ModuleLoad. With the factory alone the window can still be opened by class
// name, but no export leads to it.
QEN_EXPORT int DoQenCL() { return qen::RunEntryPoint(QStringLiteral("DoQenCL")); }
