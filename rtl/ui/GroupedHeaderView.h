#pragma once
// A grid's column heading of two levels: a group's title over each run of neighbouring columns
// of the group, each column's own caption under it. A column of no group, or under a title that
// is its own caption, keeps one heading over both levels.

#include <QHeaderView>
#include <functional>

#include "ReportGroups.h"

namespace qen {

class GroupedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupedHeaderView(QWidget* parent = nullptr);

    // The groups, and the field of a column by its logical index.
    void setGroups(const QVector<ReportColumnGroup>& groups, std::function<QString(int logical)> fieldOf);
    // The title over a column; empty when the column has one heading over both levels.
    QString groupTitle(int logical) const;
    // The logical indexes of the run of columns under the same title as `logical`, in order.
    QList<int> runOf(int logical) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool twoLevels() const;
    int bandHeight() const { return twoLevels() ? height() / 2 : 0; }

    QVector<ReportColumnGroup> groups_;
    std::function<QString(int)> fieldOf_;
};

}  // namespace qen
