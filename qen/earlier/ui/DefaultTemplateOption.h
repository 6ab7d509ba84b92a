#pragma once
// The earlier edition's option SelVohID of a bill window's property window: a template code of
// the window's bill kind, picked with a lookup on MF_VHID and checked when its editor is left.
// The window holds what the property window last delivered and applies it in its record check.

#include <QObject>
#include <QString>
#include <functional>

namespace qen {
class CompanyContext;
class DataSet;
class LineTable;
class MHBKey;
class MPropertyWindow;
}  // namespace qen

namespace qen::earlier {

class DefaultTemplateOption : public QObject {
    Q_OBJECT
public:
    // Adds the option after the window's own ones; nullptr in the later edition.
    static DefaultTemplateOption* add(CompanyContext& ctx, MPropertyWindow& props, const QString& bilId);

    // The default template; empty: none.
    QString value() const { return value_; }
    // The record check of a window on the bill tool bar applies the default before its own
    // checks; `skip` tells when the window's opening forbids it.
    void hookRecordCheck(MHBKey& key, std::function<bool()> skip = {});
    // The same for a slip whose lines carry their templates and vouchers: each line.
    void hookRecordCheckOnLines(MHBKey& key, LineTable& lines);

private:
    DefaultTemplateOption(CompanyContext& ctx, MPropertyWindow& props, const QString& bilId);
    void loaded(const QString& name, QWidget* editor);

    CompanyContext& ctx_;
    MPropertyWindow& props_;
    QString bilId_, value_;
};

// The default of an option that may not be there (the later edition): empty for none.
inline QString DefaultTemplateOf(const DefaultTemplateOption* o) { return o ? o->value() : QString(); }

}  // namespace qen::earlier
