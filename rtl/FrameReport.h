#pragma once
// The base of a report's logic: the company it reads, the report frame of its resource set, and
// the frame's events bound to the report's handlers. A handler the report does not override does
// what an event left unset does: nothing. The window binds to the report through its frame and
// the two callbacks below.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "FunctionButtons.h"

namespace qen {

class CompanyContext;

class FrameReport : public QObject {
    Q_OBJECT
public:
    ~FrameReport() override;

    CompanyContext& ctx() const { return ctx_; }
    TFunctionButtons& frame() { return frame_; }
    const TFunctionButtons& frame() const { return frame_; }
    QString formRcId() const { return frame_.formRcId(); }
    // Text of the report's own set, read once.
    QString text(int number) const;

    // Called after the result columns or their layout changed (the window applies them).
    std::function<void()> onLayoutChanged;
    // Called when a run or a hand-over wrote conditions back (the window shows them).
    std::function<void()> onConditionsChanged;

protected:
    FrameReport(CompanyContext& ctx, const QString& formRcId, QObject* parent);

    // The frame's events: LoadUserData, SaveUserData, F2UserInitValue, F2ReturnUser,
    // F2ClickF8, F2UserCheck, OnMakeSelectType, OnMakeTable.
    virtual void loadUserData(const QString& text, int type) {}
    virtual void saveUserData(QString& text) {}
    virtual void initValue(DialogControl& control, const QString& name) {}
    virtual void returnUser(DialogControl& control, const QString& name) {}
    virtual void checkControl(const QString& name, bool& refuse) {}
    virtual void checkDialog() {}
    virtual void selectType(int type) {}
    virtual void makeTable() = 0;

    CompanyContext& ctx_;
    TFunctionButtons frame_;

private:
    mutable QHash<int, QString> texts_;
};

}  // namespace qen
