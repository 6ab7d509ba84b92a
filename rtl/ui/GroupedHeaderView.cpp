/*
 * Draws a second header level: neighbouring columns of the same group share one title band above
 * their own captions. Groups name fields, while the header knows only section numbers, so a
 * caller-supplied function translates between them. groupTitle() decides whether a column has a
 * band, runOf() how far it reaches, and sizing and painting both build on these two.
 */
#include "GroupedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace qen {

GroupedHeaderView::GroupedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignCenter);
}

void GroupedHeaderView::setGroups(const QVector<ReportColumnGroup>& groups, std::function<QString(int)> fieldOf) {
    groups_ = groups;
    fieldOf_ = std::move(fieldOf);
    // The size hint depends on the groups, so the layout has to ask for it again.
    updateGeometry();
    viewport()->update();
}

QString GroupedHeaderView::groupTitle(int logical) const {
    if (!fieldOf_ || logical < 0 || !model()) return {};
    const QString field = fieldOf_(logical);
    for (const ReportColumnGroup& g : groups_) {
        if (!g.fields.contains(field, Qt::CaseInsensitive)) continue;
        // The title is cut to 30 characters before the comparison. A group titled like the column
        // itself gets no band, which would only repeat the caption.
        const QString title = g.title.left(30);
        if (title.isEmpty() || title == model()->headerData(logical, Qt::Horizontal).toString()) return {};
        return title;
    }
    return {};
}

// Works in visual order, so the band follows columns the user has moved. With A, B and C shown and
// A and B grouped, runOf(B) gives A and B; a hidden column or one of another group ends the run.
QList<int> GroupedHeaderView::runOf(int logical) const {
    const QString title = groupTitle(logical);
    if (title.isEmpty()) return {logical};
    const QString field = fieldOf_(logical);
    // Equal titles are not enough: two groups may share a title, so the other field must be in the
    // first group that holds this column's field.
    const auto sameGroup = [&](int other) {
        if (other < 0 || isSectionHidden(other) || groupTitle(other) != title) return false;
        const QString f = fieldOf_(other);
        for (const ReportColumnGroup& g : groups_)
            if (g.fields.contains(field, Qt::CaseInsensitive)) return g.fields.contains(f, Qt::CaseInsensitive);
        return false;
    };
    int first = visualIndex(logical), last = first;
    while (first > 0 && sameGroup(logicalIndex(first - 1))) --first;
    while (last + 1 < count() && sameGroup(logicalIndex(last + 1))) ++last;
    QList<int> run;
    for (int v = first; v <= last; ++v) run << logicalIndex(v);
    return run;
}

bool GroupedHeaderView::twoLevels() const {
    if (groups_.isEmpty() || !fieldOf_) return false;
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i) && !groupTitle(i).isEmpty()) return true;
    return false;
}

QSize GroupedHeaderView::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // Room for the band: a hint of 24 pixels becomes 48.
    if (twoLevels()) s.setHeight(s.height() * 2);
    return s;
}

void GroupedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    const int band = groupTitle(logical).isEmpty() ? 0 : bandHeight();
    // The column's own caption moves below the band; a column without a group title keeps the full
    // height.
    QHeaderView::paintSection(painter, rect.adjusted(0, band, 0, 0), logical);
}

void GroupedHeaderView::paintEvent(QPaintEvent* e) {
    // The base class paints the sections first, so the bands are drawn over them.
    QHeaderView::paintEvent(e);
    const int band = bandHeight();
    if (band <= 0) return;
    QPainter p(viewport());
    for (int v = 0; v < count();) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical) || groupTitle(logical).isEmpty()) {
            ++v;
            continue;
        }
        const QList<int> run = runOf(logical);
        const int left = sectionViewportPosition(run.first());
        // A last section that starts at 100 and is 60 wide ends the band at 160.
        const int right = sectionViewportPosition(run.last()) + sectionSize(run.last());
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, 0, right - left, band);
        opt.text = groupTitle(logical);
        opt.textAlignment = Qt::AlignCenter;
        opt.section = logical;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        // Jumps past the whole run so that each band is drawn once: a run over visual positions 0
        // and 1 continues at 2.
        v = visualIndex(run.last()) + 1;
    }
}

}  // namespace qen
