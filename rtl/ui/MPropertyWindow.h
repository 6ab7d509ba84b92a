#pragma once
// The per-user options of one window (its FormName), kept per company and user in the system
// database's USR_OPT. Stored values are read when the object is made; an option without a stored
// value has its default. The dialog shows one editor per option and stores what the user confirms.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>

class QWidget;

namespace qen {

class CompanyContext;

enum class PropertyKind {
    Boolean,  // check box; value "True" or "False"
    Text,     // line edit
    Choice,   // combo box; value the index of the item chosen ("0", "1" ...)
};

struct PropertyOption {
    QString name;  // OPT_NAME, e.g. "AddAfterAdd"
    QString caption;
    PropertyKind kind = PropertyKind::Boolean;
    QString defaultValue;  // used while nothing is stored
    QStringList items;     // the items of a Choice
};

class MPropertyWindow : public QObject {
    Q_OBJECT
public:
    // Reads what is stored for the context's company (CompNo) and user (UserName) under formName.
    MPropertyWindow(CompanyContext& ctx, const QString& formName, QObject* parent = nullptr);

    QString formName() const { return formName_; }
    QString caption;  // of the dialog

    void addOption(const PropertyOption& option);  // a second one of the same name replaces the first
    void addBoolOption(const QString& name, const QString& caption, bool defaultValue);
    void addTextOption(const QString& name, const QString& caption, const QString& defaultValue = {});
    const QVector<PropertyOption>& options() const { return options_; }

    // The stored value, else the option's default ("" for an option neither stored nor added).
    QString option(const QString& name) const;
    bool boolOption(const QString& name) const;  // the value is "True", in any case
    bool isStored(const QString& name) const { return stored_.contains(name); }
    // Stores a value at once (insert or update of its USR_OPT row).
    void setOption(const QString& name, const QString& value);
    void setBoolOption(const QString& name, bool value);
    void reload();

    // The dialog: OK stores the edited values in one transaction and calls onSetProperty.
    // Returns false when the user cancels.
    bool execute(QWidget* parent = nullptr);
    // Called for each option's editor while the dialog is built (to disable it, add a button ...).
    std::function<void(const QString& name, QWidget* editor)> onPropertyLoaded;
    // Called after the dialog has stored the values.
    std::function<void()> onSetProperty;

private:
    void store(const QString& name, const QString& value);

    CompanyContext& ctx_;
    QString formName_, compNo_, user_;
    QVector<PropertyOption> options_;
    QHash<QString, QString> stored_;
};

}  // namespace qen
