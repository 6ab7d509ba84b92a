#pragma once
// Language texts by resource set and number, read from the catalogue files <SET>.tsv.

#include <QString>

namespace qen {

class CompanyContext;

// Mirror of the current company's language for the exports (set by SetCompanyData); the texts
// below never read it. 0 Simplified Chinese, 1 Traditional Chinese, 2 English.
extern int LanguageID;

// Loads the common texts; cheap to call again.
void InitLanguage();

// Text `number` of resource set `set` (case-insensitive) in `language` (0..2, others as 0);
// "SET#number" when the catalogue has no such text.
QString LoadFormResourceStr(int language, const QString& set, int number);
// The same in the language of the context's company.
QString LoadFormResourceStr(const CompanyContext& ctx, const QString& set, int number);
// For code that has no company at hand (the host before the login, error texts): the language
// of the current context, Simplified Chinese when there is none.
QString LoadFormResourceStr(const QString& set, int number);

// The same for a window's own set (its FormRcID).
QString LoadFormStr(const CompanyContext& ctx, const QString& formRcId, int number);
QString LoadFormStr(const QString& formRcId, int number);

// Caption of a field a clerk sees (a grid's or a lookup's column) in `language`, from the
// catalogue file FIELDS.tsv (one line a field name); empty when it has none.
QString FieldCaption(int language, const QString& field);
QString FieldCaption(const QString& field);  // in the current context's language
// What a column of `field` is headed with: its own label in the language's script, else the
// field's caption, else the field name.
QString ColumnCaption(int language, const QString& label, const QString& field);
QString ColumnCaption(const QString& label, const QString& field);  // in the current context's language

// Folder of the catalogue files; ":/texts" unless changed. Changing it drops loaded sets.
void SetLanguageTextFolder(const QString& folder);

}  // namespace qen
