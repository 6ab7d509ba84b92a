#pragma once
// A statement and its bound values. Values never enter the text: every "?" takes the next value.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>

namespace qen {

struct Sql {
    QString text;
    QVariantList values;

    Sql() = default;
    Sql(const char* t) : text(QString::fromUtf8(t)) {}
    Sql(QString t) : text(std::move(t)) {}
    Sql(QString t, QVariantList v) : text(std::move(t)), values(std::move(v)) {}

    bool isEmpty() const { return text.trimmed().isEmpty(); }

    // Appends text and its values.
    Sql& add(const QString& t, std::initializer_list<QVariant> v = {}) {
        text += t;
        for (const auto& x : v) values << x;
        return *this;
    }
    Sql& add(const Sql& other) {
        text += other.text;
        values += other.values;
        return *this;
    }
    Sql& operator+=(const Sql& other) { return add(other); }
    Sql& bind(const QVariant& v) {
        values << v;
        return *this;
    }
};

inline Sql operator+(Sql a, const Sql& b) { return a.add(b); }

}  // namespace qen
