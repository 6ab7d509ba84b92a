#pragma once
// A compact way to lay out a bill's head: rows of captions and data-aware edits bound to the
// fields of a dataset, in tab order, with lookups on F9. A value the dataset puts into the edit
// that has the focus (a default) is selected, so that typing replaces it.
//
//   HeadPanel head(ctx(), &bill, 3);
//   auto* cus = head.text("CUS_NO", LoadFormStr(10001));
//   head.lookup(cus, customers, head.label("CUS_NAME_SHOW", LoadFormStr(10002)));
//   head.date("RP_DD", LoadFormStr(10003));
//   head.amount("AMTN", LoadFormStr(10004), "AMT");

#include <QGridLayout>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "DataSet.h"

class QLineEdit;
class QLabel;
class QComboBox;

namespace qen {

class CompanyContext;
class MDateEdit;
class MCurrencyEdit;
class MQueryWindow;

class HeadPanel : public QWidget {
    Q_OBJECT
public:
    // Dates, decimals and messages follow `ctx`'s company.
    HeadPanel(CompanyContext& ctx, DataSet* ds, int columns = 2, QWidget* parent = nullptr);

    QLineEdit* text(const QString& field, const QString& caption, int span = 1);
    MDateEdit* date(const QString& field, const QString& caption);
    // kind chooses the decimals: "AMT", "AMT_WB", "TAX", "UP", "QTY"
    MCurrencyEdit* amount(const QString& field, const QString& caption, const QString& kind = QStringLiteral("AMT"));
    QComboBox* choice(const QString& field, const QString& caption, const QList<std::pair<QString, QString>>& items);
    // A text shown but not bound (e.g. the name of a looked-up code).
    QLineEdit* display(const QString& caption, int span = 1);
    void lookup(QLineEdit* edit, MQueryWindow* window, QLineEdit* detailDisplay = nullptr);

    // The decimals of a kind in a company; the module installs the company's rule.
    static std::function<QString(CompanyContext& ctx, const QString& kind)>& numberFormatService();
    // Puts the dataset's values into every edit; without `force` an edit the user has typed into
    // and not yet left keeps its text.
    void refresh(bool force = true);
    QWidget* editOf(const QString& field) const;
    DataSet* dataSet() const { return ds_; }

private:
    struct Link {
        QPointer<QWidget> widget;
        QString field;
    };
    void place(const QString& caption, QWidget* w, int span);
    void bind(QWidget* w, const QString& field);
    void writeBack(const Link& link);
    CompanyContext& ctx_;
    DataSet* ds_;
    QGridLayout* grid_;
    int columns_, cell_ = 0;
    std::vector<Link> links_;
    QWidget* lastInTab_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace qen
