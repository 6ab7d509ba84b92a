#pragma once
// The rows of a select read a page at a time, for lists over whole tables (the find and lookup
// windows): open() reads the first page, fetchMore() appends the next one. The statement orders
// its rows by a unique key (or by every column it selects), so that pages neither overlap nor
// leave rows out.

#include "DataSet.h"
#include "Sql.h"

namespace qen {

class MPagedQuery : public DataSet {
    Q_OBJECT
public:
    explicit MPagedQuery(QObject* parent = nullptr) : DataSet(parent) {}
    explicit MPagedQuery(const QString& databaseName, QObject* parent = nullptr)
        : DataSet(parent), databaseName(databaseName) {}

    QString databaseName;
    int pageSize = 200;
    // A select with its ORDER BY and bound values; each page adds " LIMIT ? OFFSET ?".
    void setSql(const Sql& sql);
    const Sql& statement() const { return sql_; }

    // Whether rows after the ones read may follow.
    bool canFetchMore() const { return isOpen() && more_; }
    // Appends the next page; the number of rows added.
    int fetchMore();

signals:
    // Around the rows `first` to `last` being appended by fetchMore().
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();

protected:
    void doOpen() override;

private:
    Sql page(int offset) const;

    Sql sql_;
    bool more_ = false;
};

}  // namespace qen
