#pragma once
// The edits of the window kit: dates in the display calendar, year-month, amounts with the
// company's decimals, labels, plain data edits and grids.

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "Decimal.h"

namespace qen {

class CompanyContext;

// Every kit widget names its kind in the "qenKind" property (e.g. "MCurrencyEdit").
void setKitKind(QObject* o, const char* kind);
QString kitKind(const QObject* o);

// Dates in the calendar of `ctx`'s company.
class MDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MDateEdit(const CompanyContext& ctx, QWidget* parent = nullptr);
    QDate date() const;  // null when the text holds no date
    void setDate(const QDate& d);
    bool isEmpty() const;
    // The date typed; an empty edit gives true and a null date. A text that holds no date is
    // refused with a message naming `caption` and the edit takes the focus.
    bool readDate(const QString& caption, QDate* out);
    // The same without a message: false when the text holds no date.
    bool holdsDate(QDate* out) const;

private:
    const CompanyContext& ctx_;
};

// A year and month ("2026/04"; "115/04" in the ROC calendar), shown and read in the company's
// calendar; year() is always the Western year.
class MYEARSMONTHSEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MYEARSMONTHSEdit(const CompanyContext& ctx, QWidget* parent = nullptr);
    void YMToText(int year, int month);
    int year() const;   // 0 when empty or not a year-month
    int month() const;
    bool isEmpty() const { return year() == 0; }
    // Blank or a year-month; otherwise COMMON 10343 names the field and the focus comes back.
    bool holdsYearMonth() const { return text().trimmed().isEmpty() || !isEmpty(); }
    bool readYearMonth(const QString& caption);

private:
    QDate firstDay() const;
    const CompanyContext& ctx_;
};

class MCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MCurrencyEdit(QWidget* parent = nullptr);
    // ",0.00" style: "," groups thousands, the zeros after "." are the decimals shown.
    void setDisplayFormat(const QString& fmt);
    QString displayFormat() const { return format_; }
    Decimal value() const;
    void setValue(const Decimal& v);
    // Shows nothing for zero (an empty text then stands for zero, not for no value).
    bool blankWhenZero = false;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString format_ = QStringLiteral(",0.00");
};

class MLabel : public QLabel {
    Q_OBJECT
public:
    explicit MLabel(QWidget* parent = nullptr);
};

class MDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MDBEdit(QWidget* parent = nullptr);
};

class MDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit MDBGrid(QWidget* parent = nullptr);
};

// A number written with a display format (",0.00").
QString FormatWithDisplayFormat(const Decimal& v, const QString& fmt);

}  // namespace qen
