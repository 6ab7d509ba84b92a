#pragma once
// The column picker of the advance and offset dialogs (TQenAA21Form): the hidden columns on the
// left (kept sorted), the shown ones on the right in column order. Entries move with the four
// buttons, a double click, Space, or by drag and drop (also within the shown list, to reorder);
// the locked columns stay shown except when dragged away. Every move counts, whether the picker
// ends with OK (F8) or Cancel (Esc).

#include <QDialog>
#include <QListWidget>
#include <QStringList>

class QPushButton;

namespace qen {

class CompanyContext;
class TQenAA21Form;

// One of the two lists: starts a drag of an entry, accepts the drops the picker allows and
// passes Left and Right on to the next control.
class ColumnList : public QListWidget {
    Q_OBJECT
public:
    ColumnList(TQenAA21Form& picker, const QString& name, QWidget* parent);
    static QString mimeType();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool accepts(const QMimeData* data, const QPoint& pos) const;
    TQenAA21Form& picker_;
    QPoint pressAt_;
    int pressed_ = -1;
};

class TQenAA21Form : public QDialog {
    Q_OBJECT
    friend class ColumnList;

public:
    TQenAA21Form(CompanyContext& ctx, QWidget* owner);

    // entry: its text ("NN.label") and field; shown in column order, hidden in any order.
    struct Entry {
        QString text, field;
    };
    void fill(const QList<Entry>& shown, const QList<Entry>& hidden);
    // In currency mode the locked columns are IRP_NO, AMT_MAX and AMT_CLS, else IRP_NO,
    // AMTN_MAX and AMTN_CLS.
    bool LockedColumnsMode = false;
    // The shown columns' fields in order.
    QStringList shownFields() const;

    ColumnList* SrcList;
    ColumnList* DstList;
    QPushButton* IncludeBtn;
    QPushButton* IncAllBtn;
    QPushButton* ExcludeBtn;
    QPushButton* ExAllBtn;
    QPushButton* SaveButton;
    QPushButton* CloseButton;

    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExAllBtnClick();
    // A dragged entry (list and row) dropped on `to` at `pos` (in its viewport).
    void dropped(ColumnList* from, int row, ColumnList* to, const QPoint& pos);
    bool locked(const QString& field) const;
    void updateButtons();
    // The row being dragged, -1 when none.
    int dragIndex = -1;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void add(QListWidget* list, const QString& text, const QString& field, int at = -1);
    void moveSelected(QListWidget* from, QListWidget* to);
    void focusAfterMove(QListWidget* from, int firstSelected);
};

}  // namespace qen
