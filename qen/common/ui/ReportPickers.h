#pragma once
// The lookup windows and pickers of a report window, one set for every report: the party range
// edits of the condition panel open the customer or supplier lookup window (F9 or a double
// click; its edit button closes it and opens the host's customer program "EA"), a code-list edit
// opens the two-list picker of its master table (its button, F9 or a double click), and the
// condition dialog's linked components get theirs: BTNDEP the department picker, CurIDQWin the
// currency lookup window. Pickers do nothing while the report runs.

#include <QObject>
#include <QHash>
#include <QPointer>
#include <functional>

#include "common/ReportLookups.h"

class QAction;
class QLineEdit;

namespace qen {

class FunctionButtonsBar;
class MQueryWindow;

class ReportPickers : public QObject {
    Q_OBJECT
public:
    // The pickers of `bar`'s frame, their windows owned by `window`.
    ReportPickers(CompanyContext& ctx, FunctionButtonsBar& bar, QWidget* window);

    // The party lookup window (table CUST, result CUS_NO) for the edits: `caption` over it,
    // `columnCaptions` over its code and detail columns.
    MQueryWindow* attachParties(PartySide side, const QList<QLineEdit*>& edits, const QString& caption,
                                const QStringList& columnCaptions, const QString& detailField = QStringLiteral("NAME"));
    // The area view's party lookup "QueryWinCUS_ARE": the party window's rows and captions, its
    // filter searching the field chosen of `searchFields` ("CUS_NO,caption", "CUS_ARE,caption").
    // The party edits open it in place of the party window while partiesByArea is set.
    MQueryWindow* attachAreaParties(const QStringList& searchFields);
    void setPartiesByArea(bool on) { partiesByArea_ = on; }
    // The two-list picker of the kind for a ";"-separated code-list edit; the button is the
    // action returned (named after the edit, "Button" appended).
    QAction* attachCodeList(CodeKind kind, QLineEdit* edit);
    // A code-list edit that serves another kind from now on (one edit for salesmen or areas).
    void setCodeListKind(QLineEdit* edit, CodeKind kind) { codeLists_.insert(edit, kind); }
    // The check on leaving a code-list edit: a text none of whose codes is known is emptied and
    // the edit gets the focus back; `before` runs first (the window may put its panel back into
    // list mode).
    void checkCodeListOnLeaving(CodeKind kind, QLineEdit* edit, std::function<void()> before = {});
    // BTNDEP and CurIDQWin of the condition dialog.
    void installDialogLookups();

    MQueryWindow* partyWindow() const;
    MQueryWindow* areaPartyWindow() const;
    MQueryWindow* currencyWindow();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void lookUpParty(QLineEdit* edit);
    void pickCodes(CodeKind kind, QLineEdit* edit);

    CompanyContext& ctx_;
    FunctionButtonsBar& bar_;
    QWidget* window_;
    MQueryWindow* newPartyWindow(const QString& name, const QString& detailField);

    QPointer<MQueryWindow> parties_, areaParties_, currencies_;
    bool partiesByArea_ = false;
    QHash<QLineEdit*, CodeKind> codeLists_;
    QList<QLineEdit*> partyEdits_;
};

}  // namespace qen
