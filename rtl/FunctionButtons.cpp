#include "FunctionButtons.h"

#include <QSqlQuery>
#include <algorithm>
#include <xlsxwriter.h>

#include "CompanyContext.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

std::optional<DialogControl> ParseDialogLine(const QString& line) {
    const QStringList parts = line.split(u',');
    if (parts.size() < 3) return std::nullopt;
    DialogControl c;
    const QString head = parts[0].trimmed();
    const int dot = head.indexOf(u'.');
    c.key = dot < 0 ? head : head.left(dot);
    c.label = dot < 0 ? QString() : head.mid(dot + 1);
    c.controlClass = parts[1].trimmed();
    if (parts.size() >= 4) {
        c.linked = parts[2].trimmed();
        c.name = parts[3].trimmed();
    } else {
        c.name = parts[2].trimmed();
    }
    if (c.name.isEmpty()) return std::nullopt;
    return c;
}

TFunctionButtons::TFunctionButtons(CompanyContext& ctx, const QString& formRcId, QObject* parent)
    : QObject(parent), ctx_(ctx), formRcId_(formRcId.toUpper()) {}

TFunctionButtons::~TFunctionButtons() = default;

QString TFunctionButtons::typeCaption(int type) const { return LoadFormStr(ctx_, formRcId_, ReportTypeID + type); }

void TFunctionButtons::setHeading(int line, const QString& text) {
    if (line >= 1 && line <= int(headings_.size())) headings_[line - 1] = text.left(kHeadingLength);
}

QString TFunctionButtons::heading(int line) const {
    return line >= 1 && line <= int(headings_.size()) ? headings_[line - 1] : QString();
}

namespace {
QStringList capped(const QStringList& in) {
    QStringList out;
    for (const QString& s : in) {
        if (out.size() == TFunctionButtons::kListSize) break;
        if (!s.trimmed().isEmpty()) out << s.trimmed().left(TFunctionButtons::kNameLength);
    }
    return out;
}
}  // namespace

void TFunctionButtons::setKeyColumns(const QStringList& fields) { keyColumns_ = capped(fields); }

void TFunctionButtons::setSumColumns(int list, const QStringList& fields) {
    (list == 1 ? sum1_ : sum2_) = capped(fields);
}

void TFunctionButtons::setColumnOrder(const QStringList& visibleFields) {
    columns_.clear();
    for (const QString& f : visibleFields)
        if (!isHidden(f)) columns_ << f.toUpper();
}

bool TFunctionButtons::isHidden(const QString& field) const {
    for (const QString& f : InVisibleFlds.split(u';', Qt::SkipEmptyParts))
        if (f.trimmed().compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TFunctionButtons::switchColumn(const QString& field) {
    for (const QString& pair : F12SwitchTable) {
        const QStringList two = pair.split(u';');
        if (two.size() != 2) continue;
        QString other;
        if (two[0].trimmed().compare(field, Qt::CaseInsensitive) == 0) other = two[1].trimmed();
        else if (two[1].trimmed().compare(field, Qt::CaseInsensitive) == 0) other = two[0].trimmed();
        else continue;
        if (!main_.hasField(other)) return false;
        const int at = columns_.indexOf(field.toUpper());
        if (at < 0) return false;
        columns_.removeAll(other.toUpper());
        columns_[columns_.indexOf(field.toUpper())] = other.toUpper();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- settings

QString TFunctionButtons::storedText(int type, const char* column) const {
    const QVariant v = Database::scalar(
        ctx_.orvData(), Sql(QStringLiteral("SELECT %1 FROM REPORTS WHERE FORMRCID = ? AND RTYPE = ? AND REPORTNAME = ?")
                                .arg(QLatin1String(column)),
                            {formRcId_, type, ctx_.record.UserName}));
    return v.isNull() ? QString() : v.toString();
}

void TFunctionButtons::store(int type, const char* column, const QString& text) {
    Database::exec(ctx_.orvData(),
                   Sql(QStringLiteral("INSERT INTO REPORTS (FORMRCID, RTYPE, REPORTNAME, %1) VALUES (?, ?, ?, ?) "
                                      "ON CONFLICT (FORMRCID, RTYPE, REPORTNAME) DO UPDATE SET %1 = excluded.%1")
                           .arg(QLatin1String(column)),
                       {formRcId_, type, ctx_.record.UserName, text}));
}

QString TFunctionButtons::savedSettings(int type) const { return storedText(type, "USERDATA"); }

void TFunctionButtons::loadSettings() {
    if (LoadUserData) LoadUserData(savedSettings(type_), type_);
}

void TFunctionButtons::saveSettings() {
    if (!SaveUserData) return;
    QString text;
    SaveUserData(text);
    store(type_, "USERDATA", text);
}

void TFunctionButtons::saveColumnLayout(const QString& layout) {
    if (SaveGridCol) store(type_, "GRIDCOL", layout);
}

QString TFunctionButtons::savedColumnLayout() const { return SaveGridCol ? storedText(type_, "GRIDCOL") : QString(); }

// ---------------------------------------------------------------- types and dialog

void TFunctionButtons::selectType(int type) {
    if (type < 0 || type >= ReportTypeCount || running_) return;
    if (OnMakeTypeCaption) OnMakeTypeCaption(type);
    type_ = type;
    if (OnMakeSelectType) OnMakeSelectType(type);
    emit typeChanged(type);
}

QVector<DialogControl>& TFunctionButtons::openDialog() {
    dialog_.clear();
    for (const QString& line : F2LabelToolFunctionID)
        if (auto c = ParseDialogLine(line)) dialog_ << *c;
    for (int i = 0; i < dialog_.size(); ++i) {
        // The label text comes from the frame's set when one is numbered, else from the line.
        if (F2LabelsID > 0) {
            const QString t = LoadFormStr(ctx_, formRcId_, F2LabelsID + i);
            if (!t.contains(u'#')) dialog_[i].label = t;
        }
        if (F2UserInitValue) F2UserInitValue(dialog_[i], dialog_[i].name);
    }
    return dialog_;
}

DialogControl* TFunctionButtons::dialogControl(const QString& name) {
    for (DialogControl& c : dialog_)
        if (c.is(name)) return &c;
    return nullptr;
}

bool TFunctionButtons::confirmDialog() {
    for (const DialogControl& c : dialog_) {
        bool refuse = false;
        if (F2ClickF8) F2ClickF8(c.name, refuse);
        if (refuse) return false;
    }
    if (F2UserCheck) F2UserCheck();
    for (DialogControl& c : dialog_)
        if (F2ReturnUser) F2ReturnUser(c, c.name);
    NeedRebuild = true;
    saveSettings();
    return true;
}

// ---------------------------------------------------------------- run

TFunctionButtons::RunResult TFunctionButtons::runReport() {
    if (running_ || !OnMakeTable) return RunResult::Refused;
    running_ = true;
    incomplete_ = false;
    lastError_.clear();
    emit runStarted();
    RunResult result = RunResult::Done;
    try {
        OnMakeTable();
        if (progress().cancelled()) result = RunResult::Cancelled;
    } catch (const EAbort&) {
        result = RunResult::Cancelled;
    } catch (const DbError& e) {
        lastError_ = e.userText(ctx_.language());
        result = RunResult::Failed;
    } catch (const std::exception& e) {
        lastError_ = QString::fromLocal8Bit(e.what());
        result = RunResult::Failed;
    }
    if (result == RunResult::Cancelled) {
        // Part of a result would read as the whole: a stopped run shows nothing.
        if (main_.isOpen()) main_.emptyTable();
        if (graph_.isOpen()) graph_.emptyTable();
        if (groupHead_.isOpen()) groupHead_.emptyTable();
        NeedRebuild = true;
    } else if (result == RunResult::Failed) {
        incomplete_ = true;
        NeedRebuild = true;
    } else {
        NeedRebuild = false;
    }
    running_ = false;
    if (result == RunResult::Failed) MessageDlg(lastError_, MsgDlgType::Error, mbOK);
    emit runFinished(int(result));
    return result;
}

// ---------------------------------------------------------------- shown result

void TFunctionButtons::sortBy(const QString& fields, bool descending) {
    if (!main_.isOpen() || running_) return;
    QVector<int> idx;
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts))
        if (main_.hasField(f.trimmed())) idx << main_.fieldIndex(f.trimmed());
    if (idx.isEmpty()) return;
    QVector<QVariantList> rows;
    for (int r = 0; r < main_.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < main_.fieldDefs().size(); ++c) row << main_.rowValue(r, c);
        rows << row;
    }
    const auto less = [&](const QVariantList& a, const QVariantList& b) {
        for (int c : idx) {
            const QVariant &x = a[c], &y = b[c];
            if (x.isNull() != y.isNull()) return x.isNull();  // empty values first
            if (x.isNull()) continue;
            int cmp = 0;
            switch (main_.fieldDefs()[c].type) {
            case FieldType::Decimal: {
                const auto o = Decimal::fromVariant(x) <=> Decimal::fromVariant(y);
                cmp = o < 0 ? -1 : o > 0 ? 1 : 0;
                break;
            }
            case FieldType::Integer: cmp = x.toLongLong() < y.toLongLong() ? -1 : x.toLongLong() > y.toLongLong(); break;
            case FieldType::DateTime: cmp = x.toDateTime() < y.toDateTime() ? -1 : x.toDateTime() > y.toDateTime(); break;
            default: {
                // Codes compare byte-wise.
                const QByteArray bx = x.toString().toUtf8(), by = y.toString().toUtf8();
                cmp = bx < by ? -1 : bx > by ? 1 : 0;
            }
            }
            if (cmp != 0) return descending ? cmp > 0 : cmp < 0;
        }
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), less);
    main_.disableControls();
    main_.emptyTable();
    for (const QVariantList& row : rows) {
        main_.append();
        for (int c = 0; c < row.size(); ++c)
            if (!row[c].isNull()) main_.setValue(c, row[c]);
        main_.post();
    }
    main_.first();
    main_.enableControls();
}

QHash<QString, Decimal> TFunctionButtons::columnSums() {
    QHash<QString, Decimal> sums;
    QVector<int> idx;
    for (const QString& f : sum1_ + sum2_)
        if (main_.hasField(f) && !sums.contains(f.toUpper())) {
            sums.insert(f.toUpper(), Decimal());
            idx << main_.fieldIndex(f);
        }
    for (int r = 0; r < main_.recordCount(); ++r)
        for (int c : idx) {
            const QVariant v = main_.rowValue(r, c);
            if (!v.isNull()) sums[main_.fieldDefs()[c].name.toUpper()] += Decimal::fromVariant(v);
        }
    return sums;
}

bool TFunctionButtons::exportXlsx(const QString& path) {
    lastError_.clear();
    const QByteArray file = path.toLocal8Bit();
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        lastError_ = QStringLiteral("%1: cannot be written").arg(path);
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    lxw_row_t row = 0;
    for (const QString& h : headings_)
        if (!h.isEmpty()) worksheet_write_string(ws, row++, 0, h.toUtf8().constData(), bold);
    if (row > 0) ++row;
    const QStringList cols = columns_.isEmpty() ? [this] {
        QStringList all;
        for (const FieldDef& f : main_.fieldDefs())
            if (f.visible && !isHidden(f.name)) all << f.name;
        return all;
    }() : columns_;
    QVector<int> idx;
    for (const QString& c : cols) idx << main_.fieldIndex(c);
    for (int c = 0; c < idx.size(); ++c) {
        if (idx[c] < 0) continue;
        const FieldDef& f = main_.fieldDefs()[idx[c]];
        const QString cap = f.displayLabel.isEmpty() ? f.name : f.displayLabel;
        worksheet_write_string(ws, row, lxw_col_t(c), cap.toUtf8().constData(), bold);
    }
    ++row;
    for (int r = 0; r < main_.recordCount(); ++r, ++row)
        for (int c = 0; c < idx.size(); ++c) {
            if (idx[c] < 0) continue;
            const QVariant v = main_.rowValue(r, idx[c]);
            if (v.isNull()) continue;
            if (main_.fieldDefs()[idx[c]].type == FieldType::Decimal)
                worksheet_write_number(ws, row, lxw_col_t(c), Decimal::fromVariant(v).toDouble(), amount);
            else
                worksheet_write_string(ws, row, lxw_col_t(c), main_.displayTextAt(r, idx[c]).toUtf8().constData(), nullptr);
        }
    const QHash<QString, Decimal> sums = columnSums();
    if (!sums.isEmpty()) {
        for (int c = 0; c < idx.size(); ++c)
            if (idx[c] >= 0 && sums.contains(main_.fieldDefs()[idx[c]].name.toUpper()))
                worksheet_write_number(ws, row, lxw_col_t(c), sums[main_.fieldDefs()[idx[c]].name.toUpper()].toDouble(), amount);
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        lastError_ = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(lxw_strerror(err)));
        return false;
    }
    return true;
}

}  // namespace qen
