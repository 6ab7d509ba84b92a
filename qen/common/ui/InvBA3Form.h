#pragma once
// The choose-one-bill dialog: a list of bill numbers of one kind; the chosen one is opened.

#include <QDialog>
#include <QPointer>

class QListWidget;

namespace qen {

class CompanyContext;

class TInvBA3Form : public QDialog {
    Q_OBJECT
public:
    TInvBA3Form(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TInvBA3Form() override;
    CompanyContext& ctx() const { return ctx_; }
    // The one instance of a company, made by its first user.
    static TInvBA3Form* instance(CompanyContext& ctx, QWidget* owner);

    QString billKind;
    QListWidget* ListBox = nullptr;
    void setBills(const QStringList& numbers);
    void confirm();  // OK, F8 or a double click

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CompanyContext& ctx_;
};

}  // namespace qen
