// Every window of the host in the ROC and in the Western calendar: each date field is the
// calendar-aware edit and reads a date typed in the company's calendar, no date shown (labels,
// edits, buttons, grid cells) is in the other calendar, and no grid or report result gives its
// date columns a fixed format of their own.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "WindowWalk.h"

using namespace qen;

namespace {

const QDate kDay(2026, 4, 1);

// A date written in the other calendar than the company's: Western in ROC mode, ROC otherwise.
bool inOtherCalendar(bool roc, const QString& text) {
    static const QRegularExpression western(
        QStringLiteral("(^|[^0-9])(19|20)[0-9]{2}[/.-](0[1-9]|1[0-2])[/.-](0[1-9]|[12][0-9]|3[01])($|[^0-9])"));
    static const QRegularExpression rocDate(
        QStringLiteral("(^|[^0-9/])[01][0-9]{2}/(0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])($|[^0-9])"));
    return (roc ? western : rocDate).match(text).hasMatch();
}

class CalendarWalkTest : public test::CompanyTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.CalendarMode = roc() ? 1 : 0;
    }
    bool roc() const { return GetParam(); }

    void check(const QString& where, const QString& text) {
        if (inOtherCalendar(roc(), text)) faults << QStringLiteral("%1 shows \"%2\"").arg(where, text);
    }
    void checkFields(const QString& where, const DataSet& ds) {
        for (const FieldDef& f : ds.fieldDefs())
            if (f.type == FieldType::DateTime && !f.displayFormat.isEmpty())
                faults << QStringLiteral("%1: %2 has the fixed format \"%3\"").arg(where, f.name, f.displayFormat);
    }

    // The date fields typed and read back, and every text shown checked.
    void walk(QWidget* window, const QString& name) {
        check(name + QStringLiteral(" title"), window->windowTitle());
        for (QDateTimeEdit* e : window->findChildren<QDateTimeEdit*>())
            faults << QStringLiteral("%1: %2 is a plain date edit").arg(name, e->objectName());
        const QString typed = R_ChinaToTWData(kDay, roc());
        for (MDateEdit* e : window->findChildren<MDateEdit*>()) {
            const QString where = name + u' ' + e->objectName();
            check(where, e->text());
            const QString before = e->text();
            e->clear();
            // A locked edit takes the text as its window would set it.
            if (e->isEnabled() && !e->isReadOnly()) QTest::keyClicks(e, typed);
            else e->setText(typed);
            if (e->date() != kDay) faults << QStringLiteral("%1 reads \"%2\" as %3").arg(where, typed, e->date().toString());
            e->setDate(kDay);
            if (e->text() != typed) faults << QStringLiteral("%1 shows %2 as \"%3\"").arg(where, kDay.toString(), e->text());
            e->setText(before);
        }
        // Year-month edits: the year in the company's calendar, read as the Western year.
        const QString typedMonth = typed.left(typed.lastIndexOf(u'/'));
        for (MYEARSMONTHSEdit* e : window->findChildren<MYEARSMONTHSEdit*>()) {
            const QString where = name + u' ' + e->objectName();
            const QString before = e->text();
            e->clear();
            if (e->isEnabled() && !e->isReadOnly()) QTest::keyClicks(e, typedMonth);
            else e->setText(typedMonth);
            if (e->year() != kDay.year() || e->month() != kDay.month())
                faults << QStringLiteral("%1 reads \"%2\" as %3/%4").arg(where, typedMonth).arg(e->year()).arg(e->month());
            e->YMToText(kDay.year(), kDay.month());
            if (e->text() != typedMonth) faults << QStringLiteral("%1 shows %2/%3 as \"%4\"").arg(where).arg(kDay.year()).arg(kDay.month()).arg(e->text());
            e->setText(before);
        }
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const QString where = name + u' ' + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                            : w->objectName());
            if (auto* l = qobject_cast<QLabel*>(w)) check(where, l->text());
            if (auto* e = qobject_cast<QLineEdit*>(w)) check(where, e->text() + u' ' + e->placeholderText());
            if (auto* b = qobject_cast<QAbstractButton*>(w)) check(where, b->text());
            if (auto* v = qobject_cast<QTableView*>(w); v && v->model()) {
                const QAbstractItemModel* m = v->model();
                for (int r = 0; r < qMin(m->rowCount(), 50); ++r)
                    for (int c = 0; c < m->columnCount(); ++c) check(where, m->index(r, c).data().toString());
                if (auto* d = qobject_cast<const DataSetModel*>(m); d && d->dataSet()) checkFields(where, *d->dataSet());
            }
        }
        for (FunctionButtonsBar* bar : window->findChildren<FunctionButtonsBar*>()) {
            checkFields(name + QStringLiteral(" result"), bar->frame().mainTable());
            ConditionDialog conditions(bar->frame(), window);
            conditions.buttons = bar->dialogButtons;
            conditions.build();
            conditions.show();
            walk(&conditions, name + QStringLiteral(" conditions"));
        }
    }

    QStringList faults;
};

}  // namespace

TEST_P(CalendarWalkTest, EveryWindowTypesReadsAndShowsTheCompanysCalendar) {
    ScriptedPrompter prompts;
    test::WalkHostWindows(ctx(), [&](QWidget* w, const QString& name) { walk(w, name); });
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Calendars, CalendarWalkTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Roc" : "Western"; });
