#pragma once
// Driving a report window through its widgets: the bar's buttons and report types, the grid's
// columns and cells, the two-list picker and the lookup windows scripted, the text of a PDF.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSet.h"
#include "DataSetModel.h"
#include "Decimal.h"
#include "FunctionButtonsBar.h"
#include "MQueryWindow.h"
#include "common/ConditionLists.h"

namespace qen::test {

inline void ClickButton(QWidget& w, const char* name) {
    auto* b = w.findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

inline void ChooseReportType(FunctionButtonsBar& bar, int type) {
    auto* types = bar.findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(type);
    emit types->activated(type);
}

inline int GridColumnOf(const QAbstractItemModel* model, const QString& field) {
    const auto* m = static_cast<const DataSetModel*>(model);
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->fieldAt(c) == field) return c;
    return -1;
}

inline QString CellText(MMemTable& t, int row, const char* field) {
    const int f = t.fieldIndex(field);
    const QVariant v = t.rowValue(row, f);
    return t.fieldDefs()[f].type == FieldType::Decimal && !v.isNull() ? Decimal::fromVariant(v).toString() : v.toString();
}

// The two-list picker moves the items of these codes to the chosen side.
struct PickCodes {
    explicit PickCodes(QStringList codes) {
        SetSelectItemsRunner([codes](ItemSelection& s) {
            for (const QString& c : codes)
                for (int i = 0; i < s.available.size(); ++i)
                    if (DisplayItemCode(s.available[i]) == c || s.available[i] == c) s.include(i);
            return true;
        });
    }
    ~PickCodes() { SetSelectItemsRunner(nullptr); }
};

// The next lookup window to open takes the row of `code`.
inline void PickInLookup(const QString& code) {
    QTimer::singleShot(0, [code] {
        auto* w = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "no lookup window";
        auto* view = w->findChild<QTableView*>();
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex i = view->model()->index(r, 0);
            if (i.data().toString() == code) {
                view->setCurrentIndex(i);
                emit view->doubleClicked(i);
                return;
            }
        }
        ADD_FAILURE() << "not offered: " << code.toStdString();
        w->reject();
    });
}

inline void PressF9(QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace qen::test
