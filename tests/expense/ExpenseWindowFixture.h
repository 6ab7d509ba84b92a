#pragma once
// Driving an expense, income or opening bill window through its widgets (offscreen): typing
// into the head, lines typed cell by cell, modal windows answered, cell buttons pressed.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "DataSetModel.h"
#include "Edits.h"
#include "ExpenseBillFixture.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "common/ui/CellExitGrid.h"
#include "expense/ui/QenExp.h"

namespace qen::test {

template <class Base>
class ExpenseWindowFixture : public Base {
protected:
    void TearDown() override {
        window_.reset();
        Base::TearDown();
    }
    // Shows the window (owned by the fixture) and waits for it.
    TQENEXPForm& show(TQENEXPForm* form) {
        window_.reset();
        window_.reset(form);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return *window_;
    }
    TQENEXPForm& w() { return *window_; }
    DataSet& lines() { return w().bill().lines(); }
    DataSetModel& model() { return *w().BodyGrid->dataModel(); }
    QModelIndex cell(int row, const char* field) { return model().index(row, model().columnOf(QString::fromLatin1(field))); }
    void type(const char* name, const QString& text) {
        auto* e = w().template findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A new line typed cell by cell (Insert in the grid adds it).
    void typeLine(const QStringList& fieldsAndValues) {
        MMemDBGrid* g = w().BodyGrid;
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        const int row = lines().recordCount() - 1;
        for (int i = 0; i + 1 < fieldsAndValues.size(); i += 2) {
            const QModelIndex c = cell(row, qPrintable(fieldsAndValues[i]));
            g->setCurrentIndex(c);
            ASSERT_TRUE(model().setData(c, fieldsAndValues[i + 1], Qt::EditRole)) << qPrintable(fieldsAndValues[i]);
        }
        QCoreApplication::processEvents();
    }
    QString stored(const char* field, const QString& no) {
        return this->text(Sql(QString("SELECT %1 FROM TF_EXP WHERE EP_NO = ? ORDER BY ITM").arg(field), {no}));
    }
    // Runs `drive` on the modal window the next step opens (nullptr when none), then closes it.
    static void onModal(std::function<void(QWidget*)> drive) {
        QTimer::singleShot(0, [drive] {
            QWidget* m = QApplication::activeModalWidget();
            drive(m);
            if (m && m->isVisible()) m->close();
        });
    }
    static QPushButton* buttonOf(QWidget* w, const QString& caption) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == caption) return b;
        return nullptr;
    }
    // Presses the button of a grid cell.
    void pressCellButton(int row, const char* field) {
        MMemDBGrid* g = w().BodyGrid;
        g->setCurrentIndex(cell(row, field));
        g->scrollTo(cell(row, field));
        const QRect r = g->visualRect(cell(row, field));
        ASSERT_TRUE(g->viewport()->rect().contains(r.center())) << field;
        const QPoint at(r.right() - 8, r.center().y());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    }
    QString pdfText(const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::unique_ptr<TQENEXPForm> window_;
};

}  // namespace qen::test
