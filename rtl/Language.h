#pragma once
// Language texts by resource set and number, read from the catalogue files <SET>.tsv.

#include <QString>

namespace qen {

// 0 Simplified Chinese, 1 Traditional Chinese, 2 English.
extern int LanguageID;

// Prepares the catalogue for LanguageID; cheap to call again.
void InitLanguage();

// Text `number` of resource set `set` (case-insensitive) in the current language;
// "SET#number" when the catalogue has no such text.
QString LoadFormResourceStr(const QString& set, int number);

// The same for a window's own set (its FormRcID).
QString LoadFormStr(const QString& formRcId, int number);

// Folder of the catalogue files; ":/texts" unless changed. Changing it drops loaded sets.
void SetLanguageTextFolder(const QString& folder);

}  // namespace qen
