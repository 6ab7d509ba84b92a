/*
 * Lets the user enter one or two check-code formulas, test them and save them through a
 * CheckCodeFormulaEditor. The editor holds the texts: typing copies each change into it, while the
 * character buttons change the editor's text first and showFormulas() then displays it.
 * ShowModal() loads the stored state before the window appears. Saving ends with mrOK, and the
 * other ways out end with mrCancel.
 */
#include "common/ui/InvNo1Form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "Prompt.h"

namespace qen {

namespace {
QPushButton* charButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setFocusPolicy(Qt::NoFocus);  // the formula field keeps the focus
    return b;
}
}  // namespace

TInv_No1Form::TInv_No1Form(CompanyContext& ctx, QWidget* owner)
    : MForm(ctx, owner), editor_(std::make_unique<CheckCodeFormulaEditor>(ctx)) {
    setObjectName(QStringLiteral("TInv_No1Form"));
    FormRcID = QStringLiteral("INV_NO");
    FormName = QStringLiteral("INV_NO");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(LoadFormStr(11000));

    auto* methodBox = new QGroupBox(LoadFormStr(11001), this);
    ChkBox = new QComboBox(methodBox);
    ChkBox->setObjectName(QStringLiteral("ChkBox"));
    // The index of the chosen entry is passed to setMethod() as it is, so the order of the
    // comma-separated texts has to match the editor's method numbers.
    ChkBox->addItems(LoadFormStr(11024).split(u','));
    (new QVBoxLayout(methodBox))->addWidget(ChkBox);

    auto* formulaBox = new QGroupBox(LoadFormStr(11002), this);
    auto* grid = new QGridLayout(formulaBox);
    // Creates one formula row and sets the edit and button members through the reference
    // parameters. The label is returned because showMethod() has to hide the second one; the first
    // stays visible and is not kept.
    const auto formulaRow = [&](int row, int label, QLineEdit*& edit, QPushButton*& test) {
        auto* l = new QLabel(LoadFormStr(label), formulaBox);
        edit = new QLineEdit(formulaBox);
        edit->setObjectName(QStringLiteral("MEdit%1").arg(row + 1));
        edit->installEventFilter(this);
        test = new QPushButton(QStringLiteral("..."), formulaBox);
        test->setObjectName(QStringLiteral("TestBtn%1").arg(row + 1));
        test->setToolTip(LoadFormStr(19007));
        test->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(test, row, 2);
        return l;
    };
    formulaRow(0, 11022, MEdit1, TestBtn1);
    Label2 = formulaRow(1, 11023, MEdit2, TestBtn2);
    MEdit1->setMaxLength(97);
    MEdit2->setMaxLength(97);

    auto* chars = new QGridLayout;
    chars->addWidget(new QLabel(LoadFormStr(11021), formulaBox), 0, 0, 1, 8);
    const QString ops = QStringLiteral("+-*/()0123456789");
    // Sixteen characters in rows of eight, below the caption in row 0: "4" has i = 10 and lands in
    // row 2, column 2.
    for (int i = 0; i < ops.size(); ++i) {
        QPushButton* b = charButton(ops.mid(i, 1), formulaBox);
        CharButtons << b;
        chars->addWidget(b, 1 + i / 8, i % 8);
    }
    // The caption is a descriptive text, so the letter to append is kept in a property. Each
    // button spans two columns, four to a row: i = 5 gives F with text 11010 in row 4, column 2.
    for (int i = 0; i < 8; ++i) {
        QPushButton* b = charButton(LoadFormStr(11005 + i), formulaBox);
        b->setProperty("formulaChar", QChar(u'A' + i));
        CharButtons << b;
        chars->addWidget(b, 3 + i / 4, (i % 4) * 2, 1, 2);
    }
    grid->addLayout(chars, 2, 0, 1, 3);

    ClearBtn = new QPushButton(LoadFormStr(19010), this);
    F8Btn = new QPushButton(LoadFormStr(11003), this);
    ESCBtn = new QPushButton(LoadFormStr(11004), this);
    for (QPushButton* b : {ClearBtn, F8Btn, ESCBtn}) b->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearBtn);
    buttons->addStretch();
    buttons->addWidget(F8Btn);
    buttons->addWidget(ESCBtn);

    auto* main = new QVBoxLayout(this);
    main->addWidget(methodBox);
    main->addWidget(formulaBox);
    main->addLayout(buttons);

    connect(ChkBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        editor_->setMethod(i);
        showMethod();
    });
    // textEdited reports only the user's typing, so setText() in showFormulas() does not write
    // back to the editor.
    connect(MEdit1, &QLineEdit::textEdited, this, [this](const QString& t) { editor_->formula1 = t; });
    connect(MEdit2, &QLineEdit::textEdited, this, [this](const QString& t) { editor_->formula2 = t; });
    connect(TestBtn1, &QPushButton::clicked, this, [this] { testFormula(1); });
    connect(TestBtn2, &QPushButton::clicked, this, [this] { testFormula(2); });
    // Buttons without the property append their caption's first character. appendChar() takes no
    // formula number; the editor learns the field in use from enterFormula(), called when a field
    // gets the focus.
    for (QPushButton* b : CharButtons)
        connect(b, &QPushButton::clicked, this, [this, b] {
            const QVariant c = b->property("formulaChar");
            editor_->appendChar(c.isValid() ? c.toChar() : b->text().at(0));
            showFormulas();
        });
    connect(F8Btn, &QPushButton::clicked, this, &TInv_No1Form::confirm);
    connect(ESCBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    connect(ClearBtn, &QPushButton::clicked, this, &TInv_No1Form::clearFormula);
}

TInv_No1Form::~TInv_No1Form() = default;

int TInv_No1Form::ShowModal() {
    ModalResult = 0;
    editor_->load();
    {
        // The method comes from the editor, so the signal is blocked to keep it from being set
        // there again. The slot's other half, showMethod(), is therefore called by hand below.
        const QSignalBlocker block(ChkBox);
        ChkBox->setCurrentIndex(editor_->method());
    }
    showMethod();
    showFormulas();
    runModal(MEdit1);
    return ModalResult;
}

// Hides the second row as a whole but leaves its text alone, so switching the method back shows it
// again.
void TInv_No1Form::showMethod() {
    const bool two = editor_->formula2Visible();
    Label2->setVisible(two);
    MEdit2->setVisible(two);
    TestBtn2->setVisible(two);
}

void TInv_No1Form::showFormulas() {
    MEdit1->setText(editor_->formula1);
    MEdit2->setText(editor_->formula2);
}

// Tests against invoiceNo, which the owner has to set beforehand.
void TInv_No1Form::testFormula(int which) { editor_->testFormula(which, invoiceNo); }

void TInv_No1Form::confirm() {
    // When the editor does not accept the formulas, the window stays open and shows them as the
    // editor now holds them.
    if (editor_->confirm()) setModalResult(mrOK);
    else showFormulas();
}

// Closes with mrCancel because mrOK is kept for a saved formula. If the editor answers false, the
// window stays as it is.
void TInv_No1Form::clearFormula() {
    if (!editor_->clearFormula()) return;
    showFormulas();
    setModalResult(mrCancel);
}

bool TInv_No1Form::eventFilter(QObject* o, QEvent* e) {
    const int which = o == MEdit1 ? 1 : o == MEdit2 ? 2 : 0;
    if (which && e->type() == QEvent::FocusIn) editor_->enterFormula(which);
    if (which && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F9) {
            testFormula(which);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The hidden second field is skipped and the buttons take no focus, so Enter only
            // moves between the formula fields and the method list.
            focusNextChild();
            return true;
        }
    }
    return MForm::eventFilter(o, e);
}

// QLineEdit does not use Esc or F8, so both arrive here even while a formula is being typed.
void TInv_No1Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) setModalResult(mrCancel);
    else if (e->key() == Qt::Key_F8) confirm();
    else MForm::keyPressEvent(e);
}

void TInv_No1Form::closeEvent(QCloseEvent* e) {
    // Closing by the window frame counts as cancel, while a result already set is kept.
    if (ModalResult == 0) setModalResult(mrCancel);
    MForm::closeEvent(e);
}

}  // namespace qen
