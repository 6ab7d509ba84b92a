/*
 * Sums the notes of MF_CHK per customer and spreads amounts and counts over ranges of days counted
 * forward from a base date, for the receivable or the payable side. The typed widths become
 * buckets and buildColumns turns these into grid columns, so the widths must be set before the
 * layout is built, and the layout must stand before makeTable runs. makeTable asks for the
 * buckets' sums in one SQL statement, fills the customer rows and hands the bucket totals to the
 * graph table. The settings functions and dialog handlers work on the same conditions.
 */
#include "notesreports/NotesAgeing.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "ReportFormats.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"
#include "earlier/AreaAgeing.h"
#include "notesreports/NotesReportBasics.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

NotesAgeingReport::NotesAgeingReport(CompanyContext& ctx, Side side, QObject* parent)
    : FrameReport(ctx, side == Side::Receivable ? F("QENCF") : F("QENCI"), parent), side_(side) {
    frame_.ProgramCode = receivable() ? F("UCF") : F("UCI");
    frame_.F2LabelsID = 10021;
    frame_.ReportTypeID = 10000;  // one view, captioned as the report
    frame_.ReportTypeCount = 1;
    frame_.UseGrphTable = true;
    frame_.F12SwitchTable = {F("CUS_NO;CUS_SNM")};
    // The date choice COMBOYJ exists on the receivable side alone, which is why the later labels
    // there are numbered one higher.
    if (receivable())
        frame_.F2LabelToolFunctionID = {F("1.部門,Tedit,BTNDEP,ED_DEP"), F("2.部門,TComboBox,COMBODEP"), F("3.統計,TComboBox,COMBOYJ"),
                                        F("4.間隔天數(分號隔開),Tedit,BtnDays,ED_DAYS"), F("5.審核列示,TCOMBOBOX,COMBOCHK")};
    else
        frame_.F2LabelToolFunctionID = {F("1.部門,Tedit,BTNDEP,ED_DEP"), F("2.部門,TComboBox,COMBODEP"),
                                        F("3.間隔天數(分號隔開),Tedit,BtnDays,ED_DAYS"), F("4.審核列示,TCOMBOBOX,COMBOCHK")};
    // The earlier edition: types "by customer" and "by area and customer" from text 10003.
    if ((areaType_ = earlier::OfferAreaType(frame_))) frame_.ReportTypeID = 10003;
    frame_.setVisibleButtons({fbConditions, fbRun, fbColumns, fbSort, fbSums, fbExport, fbPreview, fbPrint, fbFirst, fbPrior,
                              fbNext, fbLast, fbClose});
}

// ---------------------------------------------------------------- widths and buckets

std::optional<QString> NotesAgeingReport::NormaliseWidths(const QString& typed) {
    // Whatever is not a digit acts as a separator, so "30, 60/90" becomes "30;60;90" and a minus
    // sign is dropped. Text without digits, or with more than kMaxWidths numbers, gives nullopt
    // and leaves the fallback to the caller.
    QString digits = typed;
    for (QChar& ch : digits)
        if (ch < u'0' || ch > u'9') ch = u' ';
    const QStringList pieces = digits.split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > kMaxWidths) return std::nullopt;
    return pieces.join(u';');
}

// Turns widths into consecutive day ranges and adds an open-ended last one, so there is one bucket
// more than there are widths. With 30;30;30;30 the ranges are 0-30, 31-60, 61-90, 91-120 and 121
// to kLastDay.
QVector<AgeBucket> NotesAgeingReport::Buckets(CompanyContext& ctx, const QString& set, const QString& widths) {
    QVector<int> w;
    for (const QString& p : widths.split(u';', Qt::SkipEmptyParts)) w << qBound(0, p.trimmed().toInt(), kLastDay);
    if (w.isEmpty()) w = {30, 30, 30, 30};
    const QString days = LoadFormStr(ctx, set, 10072), above = LoadFormStr(ctx, set, 10071);
    QVector<AgeBucket> out;
    int s = 0;
    for (int k = 0; k < w.size(); ++k) {
        AgeBucket b;
        // The first bucket starts at day 0, so a note dated on the base date itself is counted,
        // although the caption starts at 1.
        b.from = k == 0 ? 0 : s + 1;
        b.to = s + w[k];
        b.caption = (k == 0 ? QStringLiteral("1=>%1").arg(w[0]) : QStringLiteral("%1=>%2").arg(s + 1).arg(s + w[k])) + days;
        b.caption = b.caption.left(30);
        out << b;
        // s is the last day covered so far; the next bucket starts one day after it, which keeps
        // the ranges free of gaps and overlaps.
        s += w[k];
    }
    out << AgeBucket{s + 1, kLastDay, (QString::number(s) + above).left(30)};
    return out;
}

// ---------------------------------------------------------------- settings

QString NotesAgeingReport::settingsText(Side side, const NotesAgeingConditions& c) {
    // The fields are joined by commas in the order readSettings expects: a leading 1, departments,
    // mode, the date choice for receivables, the number of widths, the widths, approval. The
    // widths use semicolons inside, so they stay one field.
    QString deps = c.departments.trimmed();
    if (c.depMode == 1) deps = DepartmentsForMode(deps, 1);
    QStringList f{F("1"), deps, QString::number(c.depMode)};
    if (side == Side::Receivable) f << QString::number(c.dateBasis);
    f << QString::number(c.widths.split(u';', Qt::SkipEmptyParts).size()) << c.widths.trimmed() << QString::number(c.approval);
    return f.join(u',');
}

void NotesAgeingReport::readSettings(Side side, const QString& text, NotesAgeingConditions& c) {
    // Text without a comma holds no saved fields, so the defaults are set instead.
    if (!text.contains(u',')) {
        c.departments = F("0000");
        c.depMode = 1;
        c.dateBasis = 0;
        c.widths = F("30;30;30;30");
        return;
    }
    const SettingsFields f(text);
    // The receivable text carries the extra date choice at position 3, which moves the later
    // fields by one: the widths sit at 5 there and at 4 for payables. The stored number of widths
    // is not read, as the list itself gives it.
    const int shift = side == Side::Receivable ? 1 : 0;
    c.departments = f.at(1).isEmpty() ? F("0000") : f.at(1);
    c.depMode = f.number(2, 1, 1);
    c.dateBasis = side == Side::Receivable ? f.number(3, 1, 0) : 0;
    const std::optional<QString> widths = NormaliseWidths(f.at(4 + shift));
    c.widths = widths ? *widths : F("30;30;30;30");
    c.approval = f.number(5 + shift, 2, 0);
}

void NotesAgeingReport::loadUserData(const QString& text, int) { readSettings(side_, text, conditions); }

void NotesAgeingReport::saveUserData(QString& text) {
    // The resolved department list is kept in the conditions too, so they agree with the text
    // being saved.
    if (conditions.depMode == 1) conditions.departments = DepartmentsForMode(conditions.departments, 1);
    text = settingsText(side_, conditions);
}

// ---------------------------------------------------------------- tables

void NotesAgeingReport::show() { buildColumns(); }

void NotesAgeingReport::selectType(int type) {
    // Without the two area types there is nothing to switch. Choosing the current type again must
    // also do nothing, or it would wipe the range and the area list.
    if (!areaType_ || type == type_) return;
    // A type change starts the panel afresh and lays the grid out for the type.
    type_ = type;
    conditions.rangeFrom.clear();
    conditions.rangeTo.clear();
    conditions.list.clear();
    // Before the first layout there is no grid to redo; show() builds it later for the type set
    // here.
    if (frame_.TableDefined) buildColumns();
    frame_.NeedRebuild = true;
}

void NotesAgeingReport::buildColumns() {
    // The buckets are renewed together with the AMTNk and QTYk fields made from them. makeTable
    // sizes its SQL and its field lookups by buckets_, so the two must not drift apart.
    buckets_ = Buckets(ctx_, formRcId(), conditions.widths);
    const QString set = formRcId();
    MMemTable& t = frame_.mainTable();
    t.close();
    t.clearFields();
    const auto add = [&](const QString& name, FieldType type, int size, int label) {
        FieldDef f{name, type, size, LoadFormStr(ctx_, set, label)};
        f.displayWidth = type == FieldType::String ? qBound(2, size, 20) : 12;
        t.addField(ReportField(ctx_.record, f));
    };
    add(F("CUS_NO"), FieldType::String, 20, 10048);
    add(F("CUS_SNM"), FieldType::String, 30, 10049);
    // The area fields are added for both types where the area edition is on; byArea() below
    // decides whether they are displayed.
    if (areaType_) earlier::AddAreaFields(ctx_, t);
    add(F("AMTN"), FieldType::Decimal, 0, 10050);
    add(F("QTY"), FieldType::Integer, 0, 10074);
    QStringList columns{F("CUS_SNM"), F("AMTN"), F("QTY")}, amounts{F("AMTN")}, counts{F("QTY")};
    // The column groups list the fields in the same order as columns. A field added to one has to
    // go into the same place in the other.
    QVector<ReportColumnGroup> groups{{QString(), {F("CUS_SNM")}}, {LoadFormStr(ctx_, set, 10070), {F("AMTN"), F("QTY")}}};
    for (int k = 0; k < buckets_.size(); ++k) {
        const QString amtn = F("AMTN") + QString::number(k), qty = F("QTY") + QString::number(k);
        add(qty, FieldType::Decimal, 0, 10074);
        add(amtn, FieldType::Decimal, 0, 10050);
        columns << amtn << qty;
        amounts << amtn;
        counts << qty;
        groups.push_back({buckets_[k].caption, {amtn, qty}});
    }
    columns << F("CUS_NO");
    groups.push_back({QString(), {F("CUS_NO")}});
    // The area name goes in front and its code at the very end, mirroring how the customer's name
    // and code are placed.
    if (byArea()) {
        columns.prepend(F("AREA_NAME"));
        columns << F("AREA_NO");
        groups.front().fields.prepend(F("AREA_NAME"));
        groups.back().fields << F("AREA_NO");
    }
    t.open();
    frame_.TableDefined = true;
    frame_.NeedRebuild = true;
    frame_.setColumnOrder(columns);
    frame_.setKeyColumns({});
    frame_.setSumColumns(1, amounts + counts);
    frame_.setSumColumns(2, amounts + counts);
    frame_.PrintExtras.columnGroups = groups;

    // The graph table has a fixed shape whatever the buckets are; makeTable appends its rows by
    // position as item, empty cell, amount.
    MMemTable& g = frame_.graphTable();
    g.close();
    g.clearFields();
    g.addField(FieldDef{F("ITEM"), FieldType::String, 32, LoadFormStr(ctx_, set, 10051)});
    g.addField(FieldDef{F("NULL"), FieldType::String, 10, QString()});
    g.addField(FieldDef{F("AMOUNT"), FieldType::Decimal, 0, LoadFormStr(ctx_, set, 10050)});
    g.open();
    if (onLayoutChanged) onLayoutChanged();
}

// ---------------------------------------------------------------- dialog

void NotesAgeingReport::initValue(DialogControl& c, const QString&) {
    NotesAgeingConditions& k = conditions;
    const QString set = formRcId();
    // The shared helper returns true when the control was one of the department controls, and then
    // nothing is left to do here.
    if (InitDepartmentControl(frame_, c, k.departments, k.depMode)) return;
    if (c.is(F("COMBOYJ"))) {
        c.items = {LoadFormStr(ctx_, F("QENCF"), 10036), LoadFormStr(ctx_, F("QENCF"), 10037)};
        // The list positions are the stored values: 0 ages by END_DD, 1 by CAH_DD.
        c.itemIndex = k.dateBasis;
    } else if (c.is(F("ED_DAYS"))) {
        c.text = k.widths;
    } else if (c.is(F("COMBOCHK"))) {
        for (int i = 0; i < 3; ++i) c.items << LoadFormStr(ctx_, F("QENCD"), 11100 + i);
        c.itemIndex = k.approval;
    }
}

void NotesAgeingReport::checkControl(const QString& name, bool& refuse) {
    if (name.compare(F("ED_DAYS"), Qt::CaseInsensitive) != 0) return;
    DialogControl* c = frame_.dialogControl(name);
    // An empty field is let through, because returnUser replaces it with the default widths.
    if (!c || c->text.trimmed().isEmpty()) return;
    const std::optional<QString> widths = NormaliseWidths(c->text);
    if (!widths) {
        MessageDlg(LoadFormStr(ctx_, F("QENAI"), 19001), MsgDlgType::Information, mbOK);
        refuse = true;
        return;
    }
    // The normalised text is written back, so the user sees the widths that will be used.
    c->text = *widths;
}

void NotesAgeingReport::returnUser(DialogControl& c, const QString&) {
    NotesAgeingConditions& k = conditions;
    if (ReturnDepartmentControl(c, k.departments, k.depMode)) return;
    if (c.is(F("COMBOYJ"))) {
        k.dateBasis = c.itemIndex == 1 ? 1 : 0;
    } else if (c.is(F("ED_DAYS"))) {
        const std::optional<QString> widths = NormaliseWidths(c.text);
        const QString next = widths ? *widths : F("30;30;30;30");
        // The comparison uses normalised text, so other separators alone do not rebuild the grid.
        // A real change must rebuild at once, since the number and captions of the columns depend
        // on it.
        if (next != k.widths) {
            k.widths = next;
            buildColumns();
        }
    } else if (c.is(F("COMBOCHK"))) {
        k.approval = qBound(0, c.itemIndex, 2);
    }
}

// ---------------------------------------------------------------- the run

void NotesAgeingReport::makeTable() {
    NotesAgeingConditions& c = conditions;
    const QString set = formRcId();
    c.rangeFrom = c.rangeFrom.trimmed();
    c.rangeTo = c.rangeTo.trimmed();
    OrderRange(c.rangeFrom, c.rangeTo);
    // An empty base date becomes today and is stored in the conditions, so the heading at the end
    // shows the date the run used.
    if (DateIsEmpty(c.from)) c.from = R_ChinaToTWData(ctx_, QDate::currentDate());
    const QDate base = R_TWtoChina(ctx_, c.from.trimmed());
    if (!base.isValid()) {
        MessageDlg(LoadFormResourceStr(ctx_, F("COMMON"), 10343).arg(LoadFormStr(ctx_, set, 10002), c.from), MsgDlgType::Information,
                   mbOK);
        Abort();
    }
    // Called after the range is ordered and the date filled in, so the listener finds the values
    // of this run.
    if (onConditionsChanged) onConditionsChanged();
    for (MMemTable* t : {&frame_.mainTable(), &frame_.graphTable()})
        if (t->isOpen()) t->emptyTable();

    const Dialect d = ctx_.dialect();
    // Payables are aged by END_DD whatever dateBasis holds.
    const QString date = receivable() && c.dateBasis == 1 ? F("A.CAH_DD") : F("A.END_DD");
    const bool area = byArea();
    Sql sql(QStringLiteral("SELECT A.CUS_NO, %1, COUNT(*)").arg(d.sum(F("A.AMTN"))));
    for (const AgeBucket& b : buckets_) {
        // The age is the date less the base date in days: the bucket's days are a date range.
        const QString in = QStringLiteral("%1 >= ? AND %1 < ?").arg(date);
        // The upper bound is the day after the bucket's last day and is excluded, so a time of day
        // on that last day still counts. With base 1 June, bucket 31-60 takes dates from 2 July up
        // to but not including 1 August. A note dated before the base fits no bucket but still
        // counts in the customer's AMTN and QTY.
        const QVariant lo = Day(base.addDays(b.from)), hi = Day(base.addDays(b.to + 1));
        // Each bucket adds its amount and then its count, each with its own pair of bound values.
        // The reading loop relies on this order.
        sql.add(QStringLiteral(", %1").arg(d.sum(QStringLiteral("CASE WHEN %1 THEN A.AMTN END").arg(in))), {lo, hi});
        sql.add(QStringLiteral(", SUM(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(in), {lo, hi});
    }
    // Placed last, the area does not shift the bucket positions, which are therefore the same for
    // both types.
    if (area) sql.add(F(", U.CUS_ARE"));  // after the buckets
    // The left join keeps notes whose customer has no CUST row; they come out with a null area
    // unless an area list filters them.
    sql.add(QStringLiteral(" FROM MF_CHK A%1 WHERE A.CHK_ID = ?").arg(area ? F(" LEFT JOIN CUST U ON U.CUS_NO = A.CUS_NO") : QString()),
            {receivable() ? F("0") : F("1")});
    sql.add(receivable() ? QStringLiteral(" AND A.CHK_STS IN ('0', '1', '2')") : QStringLiteral(" AND A.CHK_STS IN ('D', '4')"));
    sql.add(CodeRangeSql(F("A.CUS_NO"), c.rangeFrom, c.rangeTo));
    sql.add(ApprovalSql(F("A.CHK_MAN"), c.approval));
    sql.add(DepartmentListSql(F("A.DEP"), c.departments, c.depMode));
    if (area && !c.list.trimmed().isEmpty()) sql.add(AddEqualsAnyCondition(F("U.CUS_ARE"), SplitCodeList(c.list)));
    sql.add(area ? QStringLiteral(" GROUP BY U.CUS_ARE, A.CUS_NO ORDER BY U.CUS_ARE NULLS FIRST, A.CUS_NO NULLS FIRST")
                 : QStringLiteral(" GROUP BY A.CUS_NO ORDER BY A.CUS_NO NULLS FIRST"));

    // Names are read once into a hash instead of by a query per row. They serve both the rows and
    // the range heading.
    const QHash<QString, QString> names = CodeNames(ctx_, Sql(QStringLiteral("SELECT CUS_NO, SNM FROM CUST")));
    const QHash<QString, QString> areaNames =
        area ? CodeNames(ctx_, Sql(QStringLiteral("SELECT AREA_NO, NAME FROM AREA"))) : QHash<QString, QString>();
    MMemTable& report = frame_.mainTable();
    const int width = int(report.fieldDefs().size());
    const int n = int(buckets_.size());
    QVector<int> rAmtn(n), rQty(n);
    for (int k = 0; k < n; ++k) {
        rAmtn[k] = report.fieldIndex(F("AMTN") + QString::number(k));
        rQty[k] = report.fieldIndex(F("QTY") + QString::number(k));
    }
    const int rCus = report.fieldIndex(F("CUS_NO")), rSnm = report.fieldIndex(F("CUS_SNM")), rAmount = report.fieldIndex(F("AMTN")),
              rCount = report.fieldIndex(F("QTY"));
    const int rArea = report.fieldIndex(F("AREA_NO")), rAreaName = report.fieldIndex(F("AREA_NAME"));
    QVector<Decimal> totals(n);
    report.disableControls();
    {
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        const QString progressText = LoadFormResourceStr(ctx_, F("COMMON"), 10014);
        ProgressPass pass(frame_.progress(), 0, 200);
        while (q.next()) {
            const QString cus = q.value(0).toString().trimmed();
            // When the user stops the run, the controls must be enabled again before leaving. Rows
            // already appended stay, while the graph and headings are not filled.
            if (!pass.step(progressText + cus)) {
                report.enableControls();
                return;
            }
            const Decimal amtn = Decimal::fromVariant(q.value(1));
            // A customer whose notes cancel out, such as 500 and -500, gets no row, and its bucket
            // amounts stay out of the graph totals as well.
            if (amtn.isZero()) continue;
            QVariantList row(width);
            row[rCus] = cus;
            row[rSnm] = names.value(cus);
            row[rAmount] = Money(amtn);
            row[rCount] = q.value(2).toInt();
            if (area) {
                // The area follows the three leading columns and two per bucket: with five buckets
                // it is at position 13.
                const QString code = q.value(3 + 2 * n).toString().trimmed();
                row[rArea] = code;
                row[rAreaName] = areaNames.value(code);
            }
            for (int k = 0; k < n; ++k) {
                const Decimal a = Decimal::fromVariant(q.value(3 + 2 * k));
                const int qty = q.value(4 + 2 * k).toInt();
                // The count is tested, not the amount: a bucket without notes stays blank, while
                // one whose notes cancel out shows zero.
                if (qty != 0) {
                    row[rAmtn[k]] = Money(a);
                    row[rQty[k]] = Money(Decimal(qty));
                }
                totals[k] = totals[k] + a;
            }
            report.appendRow(std::move(row));
        }
    }
    MMemTable& graph = frame_.graphTable();
    const QString amountText = LoadFormStr(ctx_, set, 10050);
    // One graph row per bucket, lettered in order, so the first of the default widths begins
    // "A:1=>30". The two-character prefix and a caption of at most 30 fit the cut at 32.
    for (int k = 0; k < n; ++k)
        graph.appendRow(QVariantList{(QString(QChar(u'A' + k)) + u':' + buckets_[k].caption).left(32) + amountText, QVariant(),
                                     Money(totals[k])});
    const QString colon = receivable() ? F(":") : F(": ");
    // A code with a known name is shown as code(name), an unknown one as the bare code. An open
    // end of the range thus leaves its side of the dash empty.
    const auto party = [&](const QString& code) {
        return names.contains(code) ? code + u'(' + names.value(code) + u')' : code;
    };
    const QString range = c.rangeFrom.isEmpty() && c.rangeTo.isEmpty()
                              ? LoadFormResourceStr(ctx_, F("COMMON"), 10010)
                              : party(c.rangeFrom) + QStringLiteral(" - ") + party(c.rangeTo);
    frame_.setHeading(1, LoadFormStr(ctx_, set, 10052) + colon + range);
    frame_.setHeading(3, LoadFormStr(ctx_, set, 10002) + colon + c.from);
    if (area)
        frame_.setHeading(2, LoadFormResourceStr(ctx_, F("QENAF"), 10123) + colon + CodeListHeading(ctx_, CodeKind::Area, c.list));
    // The cursor returns to the first row while the controls are still disabled, so the grid does
    // not follow the move.
    report.first();
    report.enableControls();
}

}  // namespace qen
