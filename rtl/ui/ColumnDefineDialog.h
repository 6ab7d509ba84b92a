#pragma once
// F5 of the report frame: the user ticks the result's columns to show and puts them in order.
// The fields the frame never shows (InVisibleFlds) are not offered.

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace qen {

class TFunctionButtons;

class ColumnDefineDialog : public QDialog {
    Q_OBJECT
public:
    ColumnDefineDialog(TFunctionButtons& frame, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The ticked fields in list order.
    QStringList chosen() const;
    void moveCurrent(int by);

private:
    QListWidget* list_;
};

}  // namespace qen
