/*
 * Answers what the current user may do and which records the user may see. Rights become strings
 * of Y and N letters read from the context's shared tables, with a boss test that comes before the
 * row lookup. Visibility works on a mode from 2 to 4: IsUserVisible tests one record's user, while
 * UserFilterSql puts the same rule into a query. Both take their users from SubordinateUsers or
 * DepartmentUsers, which read PSWD again on each call, so the two must be changed together.
 */
#include "common/Rights.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <stdexcept>

#include "AccessRights.h"
#include "Language.h"
#include "Prompt.h"
#include "common/SharedTables.h"
#include "SqlDataSets.h"
#include "Edition.h"

namespace qen {

namespace {

// The window kit and the bill tool bar ask the module for the user's rights.
[[maybe_unused]] const bool g_rightsServiceInstalled = [] {
    // The hook is installed as a side effect of initializing this constant; its value is not read.
    // It passes no maxLen, so the default length applies.
    ProgramRightsService() = [](CompanyContext& ctx, const QString& pgm) { return GetProgramRights(ctx, pgm); };
    return true;
}();

QString currentUser(const CompanyContext& ctx) { return ctx.record.UserName.trimmed(); }
QString companyNo(const CompanyContext& ctx) { return ctx.record.CompNo.trimmed(); }

bool isBoss(CompanyContext& ctx) {
    // findKey moves the record of the shared UsersTable, so code that relies on its position must
    // look its own key up again. A user without a row is no boss.
    MSQLTable& users = sharedTables(ctx).UsersTable;
    return users.findKey({companyNo(ctx), currentUser(ctx)}) && users.asString(QStringLiteral("COMP_BOSS")).trimmed() == u"T";
}

// One letter per rights field: Y for "T"; all Y for a boss; all N without a PSWD1 row.
QString rightsLetters(CompanyContext& ctx, const QString& pgm, std::initializer_list<const char*> fields, int maxLen) {
    // Starting from all N means a missing row or a field other than "T" denies the right.
    QString letters(int(fields.size()), u'N');
    if (isBoss(ctx)) {
        letters.fill(u'Y');
    } else {
        MSQLTable& rights = sharedTables(ctx).RightsTable;
        // The program code is compared in upper case, so PGM is expected to be stored that way.
        if (rights.findKey({companyNo(ctx), currentUser(ctx), pgm.trimmed().toUpper()})) {
            int i = 0;
            for (const char* f : fields) {
                if (rights.asString(QString::fromLatin1(f)).trimmed() == u"T") letters[i] = u'Y';
                ++i;
            }
        }
    }
    // A negative maxLen gives all letters. With maxLen 1, "YNNYNN" is cut to "Y", the first
    // field's letter.
    return maxLen < 0 ? letters : letters.left(maxLen);
}

bool hideableKind(const QObject* o) {
    static const QStringList kinds = {QStringLiteral("MCurrencyEdit"), QStringLiteral("MDBEdit"),
                                      QStringLiteral("TDBEdit"), QStringLiteral("MLabel")};
    // A class name such as "qen::MLabel" is cut to "MLabel" before the test. Only the object's own
    // class is compared, not its bases, so a derived control needs the qenKind property to be
    // matched.
    QString cls = QString::fromLatin1(o->metaObject()->className());
    const int ns = cls.lastIndexOf(QLatin1String("::"));
    if (ns >= 0) cls = cls.mid(ns + 2);
    if (kinds.contains(cls)) return true;
    const QVariant kind = o->property("qenKind");
    return kind.isValid() && kinds.contains(kind.toString());
}

// Leaves the dataset without rows; nothing is written to a table.
void emptyDataSet(DataSet& data) {
    // Cancelling first drops a pending edit, so that closing or emptying has nothing left to post.
    if (data.isEditing()) data.cancel();
    if (auto* mem = qobject_cast<MMemTable*>(&data)) {
        mem->emptyTable();
    } else if (auto* table = qobject_cast<MSQLTable*>(&data); table && table->keyRecordOnly) {
        table->close();
        table->open();  // open with no record until the next findKey
    } else {
        data.close();
    }
}

bool currentRecordVisible(CompanyContext& ctx, DataSet& data, const VisibilityScope& scope) {
    // These tests come first because IsUserVisible may run a query. A missing user field, a mode
    // outside 2 to 4, or a dataset with no current record counts as visible.
    if (scope.usrField.trimmed().isEmpty() || scope.mode <= 1 || scope.mode > 4) return true;
    if (!data.isOpen() || data.isEmpty()) return true;
    return IsUserVisible(ctx, data.value(scope.usrField.trimmed()).toString(), scope.mode);
}

void showNotVisible(const CompanyContext& ctx) {
    MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 18002), MsgDlgType::Information, mbOK);
}

QString checkedField(const QString& field) {
    // The field name is put into the SQL text and cannot be bound, so its form is checked here.
    // "USR" and "A.USR" pass; "A.B.USR" and "USR=1" throw.
    static const QRegularExpression name(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    const QString f = field.trimmed().isEmpty() ? QStringLiteral("USR") : field.trimmed();
    if (!name.match(f).hasMatch())
        throw std::invalid_argument(QStringLiteral("\"%1\" is not a field name").arg(field).toStdString());
    return f;
}

}  // namespace

QString GetProgramRights(CompanyContext& ctx, const QString& pgm, int maxLen) {
    return rightsLetters(ctx, pgm, {"DSP", "APD", "UPD", "PRT", "DEL", "R_OTH1"}, maxLen);
}

QString GetDataRights(CompanyContext& ctx, const QString& pgm, int maxLen) {
    // The order of the fields fixes the meaning of each position: ApplyFieldRights reads R_AMT as
    // letter 3, counted from 0.
    return rightsLetters(ctx, pgm, {"R_MENU", "R_CST", "R_QTY", "R_AMT", "R_TAX"}, maxLen);
}

bool GetSpecialRight(CompanyContext& ctx, const QString& ctrlId, QString& spcId, int maxLen) {
    spcId.clear();
    if (isBoss(ctx)) return true;
    MSQLTable& special = sharedTables(ctx).SpecialRightsTable;
    // The result is true when no row exists, the reverse of the letter rights. The key holds no
    // company number, unlike those of UsersTable and RightsTable.
    if (!special.findKey({currentUser(ctx), ctrlId})) return true;
    spcId = special.asString(QStringLiteral("SPC_ID"));
    if (maxLen >= 0) spcId = spcId.left(maxLen);
    return false;
}

void ApplyFieldRights(CompanyContext& ctx, QObject* owner, const QString& pgm, const QString& names) {
    if (names.trimmed().isEmpty()) return;
    const QString rights = GetDataRights(ctx, pgm);
    // "YYYNY" hides the controls and "YYYYN" does not. A user without a rights row has "NNNNN", so
    // the controls are hidden then too.
    if (rights.size() < 4 || rights.at(3) != u'N') return;
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts)) {
        // The try stands inside the loop so that a failure on one name still lets the following
        // names be handled.
        try {
            HideNamedControls(ctx, owner, name.trimmed());
        } catch (...) {
            // a control that cannot be hidden stays as it is
        }
    }
}

void HideNamedControls(CompanyContext&, QObject* owner, const QString& name) {
    if (!owner || name.isEmpty()) return;
    // The search covers all levels below the owner but not the owner itself, and goes on after a
    // match, so controls sharing a name are all hidden.
    for (QObject* o : owner->findChildren<QObject*>()) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) != 0 || !hideableKind(o)) continue;
        o->setProperty("visible", false);  // QWidget::setVisible for widgets
    }
}

bool IsUserVisible(CompanyContext& ctx, const QString& user, int mode) {
    switch (mode) {
    case 2:
        return user == currentUser(ctx);
    case 3:
        // The commas around the name make it match as a whole: "AL" is not found in ",ALAN,ME,".
        return user.isEmpty() || SubordinateUsers(ctx).contains(u',' + user + u',');
    case 4:
        return user.isEmpty() || DepartmentUsers(ctx).contains(u',' + user + u',');
    default:
        return true;
    }
}

void CheckRecordVisible(CompanyContext& ctx, DataSet& data, const VisibilityScope& scope) {
    if (currentRecordVisible(ctx, data, scope)) return;
    // The rows are gone before the message comes up, so the record is not left in the dataset
    // behind it.
    emptyDataSet(data);
    showNotVisible(ctx);
}

bool ApplyFindWindowUserFilter(CompanyContext& ctx, DataSet& data, const VisibilityScope& scope) {
    if (currentRecordVisible(ctx, data, scope)) return true;
    showNotVisible(ctx);
    // Unlike CheckRecordVisible, this leaves the dataset as it is and the caller has to act on the
    // result.
    return false;
}

Sql UserFilterSql(CompanyContext& ctx, const QString& field, int mode) {
    // The name is checked before the mode, so a bad one throws even where the condition does not
    // use it.
    const QString f = checkedField(field);
    if (mode <= 1 || mode > 4) return Sql(QStringLiteral("(1=1)"));
    Sql inner;
    if (mode == 2) {
        inner = Sql(QStringLiteral("(") + f + QStringLiteral("=?)"), {currentUser(ctx)});
    } else {
        const QString list = mode == 3 ? SubordinateUsers(ctx) : DepartmentUsers(ctx);
        inner.add(QStringLiteral("("));
        for (const QString& u : list.split(u',', Qt::SkipEmptyParts))
            inner.add(QStringLiteral("(") + f + QStringLiteral("=?)Or"), {u});
        // These two tests complete the last "Or" of the loop, so the text is whole even for the
        // list ",". For ",A,ME," the result is (((F=?)Or(F=?)Or(F='')Or(F IS NULL))) with A and ME
        // bound in that order.
        inner.add(QStringLiteral("(") + f + QStringLiteral("='')Or(") + f + QStringLiteral(" IS NULL))"));
    }
    return Sql(QStringLiteral("(")) + inner + Sql(QStringLiteral(")"));
}

QString SubordinateUsers(CompanyContext& ctx) {
    const QString me = currentUser(ctx);
    QSqlQuery q = Database::exec(
        UsersDatabase(ctx),
        Sql(QStringLiteral("SELECT USR, MNG, COMP_BOSS FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {companyNo(ctx)}));
    QHash<QString, QString> managerOf;
    QStringList candidates;
    while (q.next()) {
        const QString usr = q.value(0).toString();
        managerOf.insert(usr, q.value(1).toString());
        // Bosses and the current user are not listed as subordinates, but they stay in managerOf,
        // so a chain can still pass through a boss.
        if (q.value(2).toString().trimmed() != u"T" && usr != me) candidates << usr;
    }
    QString list;
    for (const QString& u : candidates) {
        // Climbs from the user towards the top. With A under B and B under ME, A goes by way of B
        // to ME and is added, then B is added directly, and the result is ",A,B,ME,".
        QSet<QString> seen{u};
        QString x = u;
        for (;;) {
            const auto it = managerOf.constFind(x);
            // The chain ends at a user who is unknown, has no manager or is their own manager.
            if (it == managerOf.constEnd() || it->isEmpty() || *it == x) break;
            x = *it;
            if (x == me) {
                list += u',' + u;
                break;
            }
            if (seen.contains(x)) break;  // a cycle that does not pass through the current user
            seen.insert(x);
        }
    }
    return list + u',' + me + u',';
}

QString DepartmentOfUser(CompanyContext& ctx) {
    return Database::scalar(UsersDatabase(ctx), Sql(QStringLiteral("SELECT DEP FROM PSWD WHERE COMPNO = ? AND USR = ?"),
                                              {companyNo(ctx), currentUser(ctx)}))
        .toString();
}

QString DepartmentUsers(CompanyContext& ctx) {
    const QString dep = DepartmentOfUser(ctx);
    Sql sql(QStringLiteral("SELECT USR FROM PSWD WHERE COMPNO = ? AND "), {companyNo(ctx)});
    // No department may be stored as '' or NULL, and an equality test would miss the NULL rows.
    if (dep.isEmpty())
        sql.add(QStringLiteral("(DEP = '' OR DEP IS NULL)"));
    else
        sql.add(QStringLiteral("DEP = ?"), {dep});
    sql.add(QStringLiteral(" ORDER BY USR"));
    QSqlQuery q = Database::exec(UsersDatabase(ctx), sql);
    // The leading comma puts each name between two commas, as the search in IsUserVisible needs.
    QString list = QStringLiteral(",");
    while (q.next()) list += q.value(0).toString() + u',';
    return list;
}

}  // namespace qen
