/*
 * Line edits that keep their value as text in the company's display calendar or number format and
 * convert it on reading. A date or year-month is parsed anew from the text on each call, and an
 * amount has no store besides its text, so the text decides what value() gives. The read methods
 * wrap the silent checks with a message and put the focus back in the edit. Each constructor also
 * tags its widget with a kind.
 */
#include "Edits.h"

#include <QVariant>

#include "Calendar.h"
#include "DataSet.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

void setKitKind(QObject* o, const char* kind) { o->setProperty("qenKind", QString::fromLatin1(kind)); }
// An object that was never tagged gives an empty string.
QString kitKind(const QObject* o) { return o->property("qenKind").toString(); }

MDateEdit::MDateEdit(const CompanyContext& ctx, QWidget* parent) : QLineEdit(parent), ctx_(ctx) {
    setKitKind(this, "MDateEdit");
}
QDate MDateEdit::date() const { return R_TWtoChina(ctx_, text()); }
void MDateEdit::setDate(const QDate& d) { setText(R_ChinaToTWData(ctx_, d)); }
bool MDateEdit::isEmpty() const { return DateIsEmpty(text()); }

bool MDateEdit::holdsDate(QDate* out) const {
    *out = QDate();
    // Only blanks and separators (an empty mask) hold no date; letters are no date.
    QString t = text();
    // A mask left as "  /  /  " is reduced to nothing here and counts as empty, so it passes with
    // a null date.
    t.remove(u' ').remove(u'/').remove(u'-').remove(u'.');
    if (t.isEmpty()) return true;
    *out = date();
    return out->isValid();
}

bool MDateEdit::readDate(const QString& caption, QDate* out) {
    if (holdsDate(out)) return true;
    MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10343).arg(caption, text().trimmed()), MsgDlgType::Information, mbOK);
    setFocus();
    return false;
}

bool MYEARSMONTHSEdit::readYearMonth(const QString& caption) {
    if (holdsYearMonth()) return true;
    MessageDlg(LoadFormResourceStr(ctx_, QStringLiteral("COMMON"), 10343).arg(caption, text().trimmed()), MsgDlgType::Information, mbOK);
    setFocus();
    return false;
}

MYEARSMONTHSEdit::MYEARSMONTHSEdit(const CompanyContext& ctx, QWidget* parent) : QLineEdit(parent), ctx_(ctx) {
    setKitKind(this, "MYEARSMONTHSEdit");
    setPlaceholderText(UsesRocCalendar(ctx) ? QStringLiteral("yyy/mm") : QStringLiteral("yyyy/mm"));
}

void MYEARSMONTHSEdit::YMToText(int year, int month) {
    // The month's first day in the company's calendar, without its day.
    const QString t = R_ChinaToTWData(ctx_, QDate(year, month, 1));
    // Cuts at the last slash: "115/04/01" becomes "115/04". An empty date text clears the edit.
    setText(t.isEmpty() ? QString() : t.left(t.lastIndexOf(u'/')));
}

// Needs exactly two non-blank parts; "115/04" is completed to "115/04/01" and converted. Anything
// else gives a null date, which year() and month() turn into 0.
QDate MYEARSMONTHSEdit::firstDay() const {
    const QStringList p = text().trimmed().split(u'/');
    if (p.size() != 2 || p[0].trimmed().isEmpty() || p[1].trimmed().isEmpty()) return {};
    return R_TWtoChina(ctx_, p[0].trimmed() + u'/' + p[1].trimmed() + QStringLiteral("/01"));
}

int MYEARSMONTHSEdit::year() const { return firstDay().isValid() ? firstDay().year() : 0; }

int MYEARSMONTHSEdit::month() const { return firstDay().isValid() ? firstDay().month() : 0; }

QString FormatWithDisplayFormat(const Decimal& v, const QString& fmt) { return FormatNumber(v, fmt); }

MCurrencyEdit::MCurrencyEdit(QWidget* parent) : QLineEdit(parent) {
    setKitKind(this, "MCurrencyEdit");
    setAlignment(Qt::AlignRight);
}

void MCurrencyEdit::setDisplayFormat(const QString& fmt) {
    const Decimal v = value();
    format_ = fmt;
    // A blank edit stays blank instead of turning into a formatted zero.
    if (!text().trimmed().isEmpty()) setText(FormatWithDisplayFormat(v, format_));
}

Decimal MCurrencyEdit::value() const {
    QString t = text();
    t.remove(u',');
    return Decimal::fromString(t);
}

void MCurrencyEdit::setValue(const Decimal& v) {
    if (blankWhenZero && v.isZero())
        clear();
    else
        setText(FormatWithDisplayFormat(v, format_));
}

// Typing goes on without separators: "1,234.50" becomes "1234.50". The base class comes last
// because it may select the text on entry, and setText() would drop that selection.
void MCurrencyEdit::focusInEvent(QFocusEvent* e) {
    QString t = text();
    t.remove(u',');
    setText(t);
    QLineEdit::focusInEvent(e);
}

void MCurrencyEdit::focusOutEvent(QFocusEvent* e) {
    // Puts the separators back. With blankWhenZero a typed 0 disappears here.
    if (!text().trimmed().isEmpty()) setValue(value());
    QLineEdit::focusOutEvent(e);
}

MLabel::MLabel(QWidget* parent) : QLabel(parent) { setKitKind(this, "MLabel"); }
MDBEdit::MDBEdit(QWidget* parent) : QLineEdit(parent) { setKitKind(this, "MDBEdit"); }
MDBGrid::MDBGrid(QWidget* parent) : QTableView(parent) { setKitKind(this, "MDBGrid"); }

}  // namespace qen
