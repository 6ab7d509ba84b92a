// Every window of the host in the Simplified and the Traditional interface: what a clerk reads
// (titles, captions, buttons, tabs, list items, column titles of grids and lookups, messages) is
// in the interface's script, neither English nor a raw field name.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

#include "ChineseConv.h"
#include "ColumnDefineDialog.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "ScriptCheck.h"
#include "StandardTexts.h"
#include "TestCompany.h"
#include "WindowWalk.h"

using namespace qen;

namespace {

// Words of Latin letters a Chinese interface shows as they are: keys, file kinds, the letters of
// date formats, the balance tables the rebuilds name. Two capitals are a bill kind's code ("CK").
const QStringList kKeptWords{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Esc", "ESC",
                             "Ctrl", "Alt", "Shift", "Tab", "Enter", "Ins", "Del", "PgUp", "PgDn", "PDF", "Excel",
                             "Qen", "SMTP", "yyyy", "yy", "mm", "dd", "SBAC", "SARP"};

// What is wrong with a text shown in `language`; empty when nothing is.
QString faultOf(int language, const QString& text) {
    const QString t = text.trimmed();
    // A folder or a file pattern is the clerk's own.
    if (t.isEmpty() || t.startsWith(u'/') || t.contains(QStringLiteral("*."))) return {};
    static const QRegularExpression missing(QStringLiteral("^[A-Z0-9_]+#\\d+$"));
    if (missing.match(t).hasMatch()) return QStringLiteral("a missing text");
    if (const QString other = test::OtherScriptCharacters(language, t); !other.isEmpty())
        return QStringLiteral("in the other script (%1)").arg(other);
    static const QRegularExpression field(QStringLiteral("(^|[^A-Za-z0-9_])[A-Z][A-Z0-9]*_[A-Z0-9_]+"));
    if (field.match(t).hasMatch()) return QStringLiteral("a raw field name");
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+[0-9]*"));
    for (auto it = word.globalMatch(t); it.hasNext();) {
        const QString w = it.next().captured();
        if (kKeptWords.contains(w)) continue;
        if (w.size() == 2 && w == w.toUpper() && !w[1].isDigit()) continue;
        if (w.size() >= 2 && w == w.toUpper()) return QStringLiteral("a raw field name (%1)").arg(w);
        if (w.size() >= 2) return QStringLiteral("English (%1)").arg(w);
    }
    return {};
}

struct Seen {
    QString where, text;
};

void addText(QList<Seen>& out, const QObject* o, const QString& what, const QString& text) {
    const QString name = o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    out.push_back({name + u' ' + what, text});
}

void addHeadings(QList<Seen>& out, const QTableView* view) {
    const QAbstractItemModel* m = view->model();
    if (!m) return;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!view->isColumnHidden(c)) addText(out, view, QStringLiteral("column"), m->headerData(c, Qt::Horizontal).toString());
}

// The texts a clerk reads in a window as it opens, its lookups' lists included.
QList<Seen> textsOf(QWidget* window) {
    QList<Seen> out;
    addText(out, window, QStringLiteral("title"), window->windowTitle());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        if (!w->toolTip().isEmpty()) addText(out, w, QStringLiteral("hint"), w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) addText(out, w, QStringLiteral("label"), l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) addText(out, w, QStringLiteral("button"), b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) addText(out, w, QStringLiteral("box"), g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) addText(out, w, QStringLiteral("tab"), t->tabText(i));
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i) addText(out, w, QStringLiteral("item"), c->itemText(i));
        if (auto* e = qobject_cast<QLineEdit*>(w)) addText(out, w, QStringLiteral("placeholder"), e->placeholderText());
        if (auto* v = qobject_cast<QTableView*>(w)) addHeadings(out, v);
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* a : bar->actions()) {
                addText(out, w, QStringLiteral("menu"), a->text());
                if (a->menu())
                    for (QAction* item : a->menu()->actions()) addText(out, w, QStringLiteral("menu item"), item->text());
            }
    }
    // A report's condition dialog (F2) and column chooser (F5).
    for (FunctionButtonsBar* bar : window->findChildren<FunctionButtonsBar*>()) {
        ConditionDialog conditions(bar->frame(), window);
        conditions.buttons = bar->dialogButtons;
        conditions.build();
        conditions.show();
        out << textsOf(&conditions);
        ColumnDefineDialog columns(bar->frame(), window);
        columns.show();
        out << textsOf(&columns);
        for (int i = 0; i < columns.list()->count(); ++i)
            addText(out, &columns, QStringLiteral("column"), columns.list()->item(i)->text());
    }
    for (MQueryWindow* lookup : window->findChildren<MQueryWindow*>()) {
        addText(out, lookup, QStringLiteral("title"), lookup->caption);
        try {
            lookup->search({});
        } catch (const std::exception& e) {
            addText(out, lookup, QStringLiteral("search"), QString::fromUtf8(e.what()));
        }
        if (auto* v = lookup->findChild<QTableView*>()) addHeadings(out, v);
    }
    return out;
}

class WindowTextsTest : public test::CompanyTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.LanguageNo = GetParam();
        LoadQtTranslations(GetParam());
    }
    void TearDown() override {
        LoadQtTranslations(2);
        CompanyTest::TearDown();
    }
    // A text without the company's and the user's own names (the host's title shows them).
    QString withoutCompanyData(QString text) {
        for (const QString& data : {ctx().record.UserName, ctx().record.CompName, ctx().record.CompNo})
            if (!data.isEmpty()) text.replace(data, QString());
        return text;
    }
    // Faults of the texts of one window, one a line.
    QStringList faults(QWidget* window, const QString& name) {
        QStringList out;
        for (const Seen& s : textsOf(window))
            if (const QString f = faultOf(GetParam(), withoutCompanyData(s.text)); !f.isEmpty())
                out << QStringLiteral("%1: %2 \"%3\" is %4").arg(name, s.where, s.text, f);
        return out;
    }
};

}  // namespace

TEST_P(WindowTextsTest, EveryWindowSpeaksTheInterfacesLanguage) {
    ScriptedPrompter prompts;
    QStringList found;
    test::WalkHostWindows(ctx(), [&](QWidget* w, const QString& name) { found << faults(w, name); });
    for (const QString& message : prompts.shown)
        if (const QString f = faultOf(GetParam(), message); !f.isEmpty())
            found << QStringLiteral("message \"%1\" is %2").arg(message, f);
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.size() << " texts:\n" << found.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Interfaces, WindowTextsTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 0 ? "Simplified" : "Traditional"; });

// Checks of the rule itself, on texts a clerk could meet.
TEST(InterfaceTextFaults, TellTheOtherScriptEnglishAndRawNames) {
    struct Case {
        int language;
        const char* text;
        bool fault;
    } cases[] = {
        {0, "费用项目", false}, {0, "費用項目", true},   {1, "費用項目", false}, {1, "费用项目", true},
        {0, "F12 栏位切换", false}, {0, "Look in:", true}, {0, "CUS_SNM", true},    {0, "客户 (CUS_SNM)", true},
        {0, "ITM", true},        {0, "QENAA#10001", true}, {0, "打印 PDF", false}, {1, "Esc 取消", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!faultOf(c.language, QString::fromUtf8(c.text)).isEmpty(), c.fault) << c.text;
}

// Qt's own dialogs and the standard buttons of message boxes in the interface's language.
TEST_P(WindowTextsTest, QtsOwnDialogsAndButtonsSpeakTheInterfacesLanguage) {
    QStringList found;
    QFileDialog files(nullptr, LoadFormResourceStr(ctx(), QStringLiteral("COMMON"), 10307));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    files.show();
    QApplication::processEvents();
    found << faults(&files, QStringLiteral("file dialog"));
    files.close();

    QMessageBox box;
    box.setText(LoadFormResourceStr(ctx(), QStringLiteral("HOST"), 19));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No |
                           QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    CaptionStandardButtons(box, ctx().language());
    box.show();
    QApplication::processEvents();
    found << faults(&box, QStringLiteral("message box"));
    box.close();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
