#pragma once
// The bill tool bar's save and delete sequences. A save runs, in one transaction of the head's
// database: the click event with the button code, the record check, the grid's table check,
// the post of the head (its post-error event may mend the record and ask for a retry), the
// after-post event and the grid's data flush. A delete runs the click event, the table delete,
// the delete of the head and the after-delete event. An abort or an error anywhere rolls the
// whole sequence back and leaves the head as it was before the save. Questions of the events
// are asked with no transaction open (see UserOperation).
//
// Rights fail closed: they are asked of the rights service for `programCode` at each save,
// delete or button; a tool bar without a program code or context has none.

#include <QObject>
#include <QString>
#include <functional>

#include "DataSet.h"

namespace qen {

class CompanyContext;
class MSQLTable;

class MHBKey : public QObject {
    Q_OBJECT
public:
    enum Button { Add = 1, Edit = 2, Cancel = 3, First = 4, Find = 5, Delete = 6, Print = 7, Prior = 8, Next = 9,
                  Save = 10, Last = 11, Exit = 12 };
    explicit MHBKey(QObject* parent = nullptr) : QObject(parent) {}

    MSQLTable* head = nullptr;  // the bill's head dataset
    CompanyContext* context = nullptr;
    QString programCode;        // checked against the user's rights
    // An "N" here takes that right away from the bill shown (a bill that may no longer be
    // changed); empty: the user's rights as they are.
    QString rightsMask;

    std::function<void(MHBKey&, int button)> onClick;
    std::function<void(MHBKey&)> recCheck;
    std::function<void(MHBKey&)> gridTableCheck;
    std::function<void(MHBKey&)> afterPost;
    std::function<void(MHBKey&)> gridDataFlush;
    std::function<void(MHBKey&)> tableDelete;
    std::function<void(MHBKey&)> afterDelete;
    std::function<void(MHBKey&)> afterRollback;  // the window re-reads what the rollback undid

    // true when the bill was saved (deleted); false when aborted, refused or failed (the error
    // of a failure has been shown through the prompt interface).
    bool save();
    bool remove();
    // Runs the click event alone for the other buttons; false when it aborted or failed.
    bool click(int button);
    // The rights letters (display, append, update, print, delete, other) of the user now.
    QString rights() const;
    bool hasRight(int index) const;

signals:
    void saved();
    void deleted();

private:
    bool runGuarded(int button, const std::function<void()>& body);
};

}  // namespace qen
