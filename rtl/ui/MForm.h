#pragma once
// The base of every window: its resource set of texts, its print layout and its program code,
// the company it works on, the rights check when it opens and the window messages it receives.

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace qen {

class CompanyContext;

// Silences every widget `w` holds (their signals, and so their grids' handlers): a window's or a
// dialog's destructor calls it first, since the window hides only after its members are gone and
// hiding finishes the editing of the edit being left.
void SilenceWidgets(QWidget* w);

class MForm : public QWidget {
    Q_OBJECT
public:
    // The window works on `ctx` for its whole life.
    explicit MForm(CompanyContext& ctx, QWidget* parent = nullptr);
    // Nothing of the window's widgets runs while QWidget's destructor hides it.
    ~MForm() override;

    QString FormRcID;     // resource set of the window's texts, e.g. "QENAA"
    QString RptFileName;  // print layout
    QString FormName;     // program code checked against the user's rights

    // Text of the window's set in the language of its company.
    QString LoadFormStr(int number) const;
    CompanyContext& ctx() const { return ctx_; }

    // The rights letters ("YYYYYY") of the current user on FormName; none ("NNNNNN") without a
    // program code or a rights service. The module installs the service when it is loaded.
    QString rights() const;
    static std::function<QString(CompanyContext&, const QString& programCode)>& rightsService();
    // false (after telling the user) when the user may not display this window.
    bool mayOpen();

    // Modal use: runModal() shows the window until setModalResult() gives it a result (mrOK ...).
    int ModalResult = 0;
    void setModalResult(int result);
    // Shown modally by the host: until a result is set or the window is closed (mrCancel then).
    int showModal() {
        ModalResult = 0;
        return runModal();
    }

protected:
    // Shows the window application-modal until a result is set; `focus` gets the focus first.
    int runModal(QWidget* focus = nullptr);
    bool event(QEvent* e) override;
    // A message from another window or the host (WM_OPENWITHPARAM ...).
    virtual void windowMessage(int message, const QString& text, int sender) {}

private:
    CompanyContext& ctx_;
    QPointer<QEventLoop> modalLoop_;
};

}  // namespace qen
