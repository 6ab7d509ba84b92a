#pragma once
// Simplified/Traditional Chinese conversion (OpenCC). Texts come back unchanged when
// OpenCC cannot be opened.

#include <QString>

namespace qen {

QString GBtoBIG5(const QString& text);  // Simplified to Traditional
QString BIG5toGB(const QString& text);  // Traditional to Simplified

// Text as it is shown under DisplayChType: 1 GBtoBIG5, 2 BIG5toGB, else unchanged.
QString DisplayText(const QString& text);

}  // namespace qen
