/*
 * Offers two ways of printing the note list and carries out the one through a spreadsheet
 * template. PopUpNotePrintMenu() either calls the caller's table print or opens the single dialog
 * through instance() and showFor(), which lends it the list while the modal loop runs. print()
 * then copies the dialog's choices into ExcelPrt and opens the preview. The dialog outlives each
 * showing, so its inputs keep their values for the next one.
 */
#include "earlier/ui/TemplatePrintDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "Edition.h"
#include "Language.h"
#include "Prompt.h"
#include "earlier/NoteChangePrint.h"

namespace qen::earlier {

namespace {

// The QPointer turns null by itself when the dialog is deleted, so existing() and instance() do
// not see a dangling pointer.
QPointer<TORVED2Form>& theDialog() {
    static QPointer<TORVED2Form> d;
    return d;
}

QString text(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), n); }

// Template 1 of the layout: the note of a label page, and a table of all notes of a full page.
XlsxSheet defaultTemplate(int) {
    // The template number is ignored, so each number asked for gets this same layout.
    XlsxSheet s;
    s.name = QStringLiteral("ORVED2");
    const char* const cols[] = {"Chk_No", "Chk_Sts_Name", "Cus_Name", "End_DD", "CUR_ID", "AMTN"};
    int c = 0;
    for (const char* f : cols) {
        // Row 0 holds the fields in double braces, row 2 the captions and row 3 the fields in
        // double square brackets; row 1 stays empty.
        s.setCell(0, c, QStringLiteral("{{%1}}").arg(QLatin1String(f)));
        s.setCell(2, c, QString::fromLatin1(f));
        s.setCell(3, c, QStringLiteral("[[%1]]").arg(QLatin1String(f)));
        s.columnWidths[c] = 14;
        ++c;
    }
    return s;
}

}  // namespace

TORVED2Form* TORVED2Form::existing() { return theDialog().data(); }

TORVED2Form& TORVED2Form::instance(CompanyContext& ctx) {
    // A dialog of another company goes; its settings belong to that company's run.
    if (theDialog() && &theDialog()->ctx_ != &ctx) delete theDialog().data();
    // Also true right after the delete above, which has cleared the QPointer.
    if (!theDialog()) {
        // The local static registers the template once per process, even when the dialog is made
        // again for another company.
        static const bool registered = [] {
            MExcelPrinter::registerDefaultTemplate(QStringLiteral("ORVED2"), defaultTemplate);
            return true;
        }();
        (void)registered;
        theDialog() = new TORVED2Form(ctx);
    }
    return *theDialog();
}

TORVED2Form::TORVED2Form(CompanyContext& ctx) : QDialog(nullptr), ctx_(ctx) {
    setObjectName(QStringLiteral("TORVED2Form"));
    setWindowTitle(ctx.language() == 2 ? QStringLiteral("Print") : text(ctx, 10046));
    MODAL_NO = new QLineEdit(QStringLiteral("1"), this);
    MODAL_NO->setObjectName(QStringLiteral("MODAL_NO"));
    MODAL_NO->setMaxLength(2);
    PRINT_SET = new QComboBox(this);
    PRINT_SET->setObjectName(QStringLiteral("PRINT_SET"));
    PRINT_SET->addItems(QPrinterInfo::availablePrinterNames());
    auto* modes = new QGroupBox(this);
    modes->setObjectName(QStringLiteral("RadioBox"));
    LabelMode = new QRadioButton(text(ctx, 10042), modes);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    PageMode = new QRadioButton(text(ctx, 10043), modes);
    PageMode->setObjectName(QStringLiteral("PageMode"));
    // The two buttons share a parent and so exclude each other; checking one here makes sure that
    // a mode is set.
    PageMode->setChecked(true);
    auto* ml = new QHBoxLayout(modes);
    ml->addWidget(LabelMode);
    ml->addWidget(PageMode);
    F8Btn = new QPushButton(text(ctx, 10044), this);
    F8Btn->setObjectName(QStringLiteral("F8Btn"));
    ESCBtn = new QPushButton(text(ctx, 10045), this);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));
    auto* v = new QVBoxLayout(this);
    // The cast makes the first pair one of QString and QWidget*, to which the second converts;
    // without it the combo box would not fit the list's type.
    for (const auto& [label, w] : {std::pair{text(ctx, 10040), static_cast<QWidget*>(MODAL_NO)}, {text(ctx, 10041), PRINT_SET}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, this));
        row->addWidget(w, 1);
        v->addLayout(row);
    }
    v->addWidget(modes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(F8Btn);
    buttons->addWidget(ESCBtn);
    v->addLayout(buttons);
    // Has to match the name under which instance() registers the default template.
    ExcelPrt.RptFileName = QStringLiteral("ORVED2");
    connect(F8Btn, &QPushButton::clicked, this, [this] { print(); });
    connect(ESCBtn, &QPushButton::clicked, this, &QDialog::close);
}

void TORVED2Form::showFor(const MMemTable& list) {
    // The list is borrowed only while exec() blocks. Before and after that list_ is null and
    // print() refuses.
    list_ = &list;
    exec();
    list_ = nullptr;
}

bool TORVED2Form::print() {
    if (!list_) return false;
    // The printer's settings come back after the print, whatever happens.
    const MExcelPrinter::PrintMode before = ExcelPrt.Mode;
    SetUpNoteChangePrint(ExcelPrt, *list_, LabelMode->isChecked());
    ExcelPrt.TemplateNo = MODAL_NO->text().trimmed();
    ExcelPrt.PrinterName = PRINT_SET->currentText();
    ExcelPrt.LanguageID = ctx_.language();
    bool ok = false;
    try {
        ok = ExcelPrt.Preview();
        // A failed preview without an error text ends quietly, with only the return value to tell.
        if (!ok && !ExcelPrt.errorText().isEmpty()) MessageDlg(ExcelPrt.errorText(), MsgDlgType::Error, mbOK);
    } catch (...) {
        // An exception still reaches the caller, but first the mode is put back and the focus
        // returns to the template number.
        ExcelPrt.Mode = before;
        MODAL_NO->setFocus();
        throw;
    }
    ExcelPrt.Mode = before;
    MODAL_NO->setFocus();
    return ok;
}

void TORVED2Form::keyPressEvent(QKeyEvent* e) {
    // Key presses that the focused child leaves unhandled arrive here, so F8 works from the
    // dialog's fields as well as by its button.
    if (e->key() == Qt::Key_F8) {
        print();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool PopUpNotePrintMenu(CompanyContext& ctx, QWidget* owner, const MMemTable& list, std::function<void()> tablePrint) {
    if (!IsEarlierEdition()) return false;
    // The menu stays a child of the owner and is found again by name, so repeated clicks do not
    // pile up menus.
    auto* menu = owner->findChild<QMenu*>(QStringLiteral("NotePrintMenu"), Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = new QMenu(owner);
        menu->setObjectName(QStringLiteral("NotePrintMenu"));
    }
    // Built again at every click.
    menu->clear();
    QAction* table = menu->addAction(text(ctx, 10030));
    QAction* tpl = menu->addAction(text(ctx, 10031));
    QObject::connect(table, &QAction::triggered, owner, [tablePrint] {
        if (tablePrint) tablePrint();
    });
    // popup() returns at once, so ctx and list, captured by reference, must still exist when the
    // entry is clicked. With the owner as context the connection ends when the owner is destroyed.
    QObject::connect(tpl, &QAction::triggered, owner, [&ctx, &list] { TORVED2Form::instance(ctx).showFor(list); });
    menu->popup(QCursor::pos());
    return true;
}

}  // namespace qen::earlier
