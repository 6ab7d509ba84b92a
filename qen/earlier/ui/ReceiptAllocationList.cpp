/*
 * Shows receipt lines in a table widget and lets the clerk flag them and type the part to write
 * off. rows_ holds the data and the grid is only its picture: loadOpen() or loadStored() sets
 * rows_, fill() draws it, and each edit changes rows_ first, draws everything again and then calls
 * changed_. The grid's signals lead back into toggle() and enterAmount(), and filling_ keeps the
 * drawing from being taken for typing.
 */
#include "earlier/ui/ReceiptAllocationList.h"

#include <QHeaderView>
#include <QTableWidget>

#include "Calendar.h"
#include "DataSet.h"
#include "Edition.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Formats.h"

namespace qen::earlier {

namespace {

// The cell's item, kept when it is there (a cell may be filled again from its own change signal).
QTableWidgetItem* item(QTableWidget& grid, int row, int col) {
    QTableWidgetItem* it = grid.item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        grid.setItem(row, col, it);
    }
    return it;
}

}  // namespace

ReceiptAllocationList* ReceiptAllocationList::attach(CompanyContext& ctx, QTableWidget& grid, const QString& side,
                                                     std::function<void()> changed) {
    if (!IsEarlierEdition()) return nullptr;
    return new ReceiptAllocationList(ctx, grid, side, std::move(changed));
}

ReceiptAllocationList::ReceiptAllocationList(CompanyContext& ctx, QTableWidget& grid, const QString& side,
                                             std::function<void()> changed)
    : QObject(&grid), ctx_(ctx), grid_(grid), side_(side), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("ReceiptAllocations"));
    // The column count comes first, because setHorizontalHeaderLabels() labels only columns that
    // exist.
    grid.setColumnCount(ColCount);
    // The later edition's captions for the columns it has, the edition's own for the rest.
    const QString set = QStringLiteral("QENAC");
    const int base = side == u"2" ? 16000 : 12000;
    const auto own = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), n); };
    // The labels follow the Column enum, in which the flag precedes the remark, hence base + 7
    // before base + 6. The pairs with the edition's own captions share one each, as fill() shows
    // only one column of a pair.
    grid.setHorizontalHeaderLabels({LoadFormResourceStr(ctx, set, base), LoadFormResourceStr(ctx, set, base + 1),
                                    LoadFormResourceStr(ctx, set, base + 2), LoadFormResourceStr(ctx, set, base + 3),
                                    LoadFormResourceStr(ctx, set, base + 4), LoadFormResourceStr(ctx, set, base + 5), own(10027),
                                    own(10027), own(10028), own(10028), LoadFormResourceStr(ctx, set, base + 7),
                                    LoadFormResourceStr(ctx, set, base + 6)});
    connect(&grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == ColFlag) toggle(row);
    });
    connect(&grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (filling_ || !it || (it->column() != ColAmtnCls && it->column() != ColAmtCls)) return;
        // Thousands separators are dropped before parsing, so 1,234.50 is read as 1234.50. Text
        // that is not a number counts as zero.
        const auto d = Decimal::parse(it->text().trimmed().remove(u','));
        enterAmount(it->row(), it->column() == ColAmtCls, d.value_or(Decimal()));
    });
}

void ReceiptAllocationList::loadOpen(const QString& cusNo, const QString& batNo, const QString& curId, bool advancesOnly,
                                     const QString& sortFld) {
    // Without a party nothing is queried and the list becomes empty.
    rows_ = cusNo.trimmed().isEmpty() ? QVector<AllocationRow>{}
                                      : OpenReceiptLines(ctx_, side_, cusNo, batNo, curId, advancesOnly, sortFld);
}

// Replaces the rows without drawing them; fill() has to follow, as after loadOpen().
void ReceiptAllocationList::loadStored(const QString& clsNo) { rows_ = StoredAllocations(ctx_, side_, clsNo); }

void ReceiptAllocationList::fill(bool readOnly, bool foreign) {
    // Both modes are kept, because the later edits redraw with them and total() reads foreign_.
    readOnly_ = readOnly;
    foreign_ = foreign;
    filling_ = true;
    const QString local = NumberDisplayFormat(ctx_.record.AmtPoint), other = NumberDisplayFormat(4);
    // A zero in the bill currency gives an empty cell, a zero local amount is written out.
    const auto money = [&](const Decimal& d, bool bill) { return d.isZero() && bill ? QString() : FormatNumber(d, bill ? other : local); };
    grid_.setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const AllocationRow& r = rows_[i];
        // The texts stand in the order of the Column enum, since their index is used as the column
        // below.
        const QStringList texts{r.advance ? QStringLiteral("Y") : QString(), R_ChinaToTWData(ctx_, r.rpDd), r.rpNo,
                                QString::number(r.rtItm), money(r.amtn, false), money(r.amt, true), money(r.amtnExCls, false),
                                money(r.amtExCls, true), money(r.amtnCls, false), money(r.amtCls, true),
                                r.flag ? QStringLiteral("Y") : QString(), r.rem};
        for (int c = 0; c < texts.size(); ++c) {
            const bool editable = !readOnly && (c == ColAmtnCls || c == ColAmtCls);
            QTableWidgetItem* it = item(grid_, i, c);
            it->setText(texts[c]);
            // The flag is set or removed each time, as a reused item may have been editable in an
            // earlier fill.
            it->setFlags(editable ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
            if (c >= ColAmtn && c <= ColAmtCls) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (editable || c == ColFlag) it->setBackground(grid_.palette().toolTipBase());
        }
    }
    // Foreign mode shows the bill-currency columns in place of the local ones.
    for (int c : {ColAmtn, ColAmtnEx, ColAmtnCls}) grid_.setColumnHidden(c, foreign);
    for (int c : {ColAmt, ColAmtEx, ColAmtCls}) grid_.setColumnHidden(c, !foreign);
    filling_ = false;
}

void ReceiptAllocationList::toggle(int row) {
    // The row is checked against rows_ and not the grid, which can still show rows after clear().
    if (readOnly_ || row < 0 || row >= rows_.size()) return;
    rows_[row].flag = !rows_[row].flag;
    fill(readOnly_, foreign_);
    if (changed_) changed_();
}

void ReceiptAllocationList::chooseAll(bool on) {
    if (readOnly_) return;
    for (AllocationRow& r : rows_) r.flag = on;
    fill(readOnly_, foreign_);
    if (changed_) changed_();
}

void ReceiptAllocationList::enterAmount(int row, bool billCurrency, const Decimal& amount) {
    if (row < 0 || row >= rows_.size()) return;
    AllocationRow& r = rows_[row];
    (billCurrency ? r.amtCls : r.amtnCls) = amount;
    const int places = billCurrency ? ctx_.record.ForeignAmtPoint : ctx_.record.AmtPoint;
    // The amount is already stored in the row here, because CutToLimit() is given the row and not
    // the amount. The message appears only when a limit comes back.
    if (const auto limit = CutToLimit(r, billCurrency, places))
        MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("EARLIER"), 10024).arg(limit->round(places).toString(places)),
                   MsgDlgType::Information, mbOK);
    // Drawing again replaces the typed text with the stored amount in its display format.
    fill(readOnly_, foreign_);
    if (changed_) changed_();
}

}  // namespace qen::earlier
