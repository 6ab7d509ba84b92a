#pragma once
// Simplified/Traditional Chinese conversion (OpenCC). Texts come back unchanged when
// OpenCC cannot be opened.

#include <QString>

namespace qen {

class CompanyContext;

QString GBtoBIG5(const QString& text);  // Simplified to Traditional
QString BIG5toGB(const QString& text);  // Traditional to Simplified

// Text as it is shown under a display type: 1 GBtoBIG5, 2 BIG5toGB, else unchanged.
QString DisplayText(quint8 displayChType, const QString& text);
// The same under the company's display type (CompanyContext::displayChType).
QString DisplayText(const CompanyContext& ctx, const QString& text);
// Under the current context's display type (unchanged when there is none).
QString DisplayText(const QString& text);

// A text of the program (a caption written in one script) in the script of an interface
// language: 0 Simplified, 1 Traditional; English and others leave it.
QString InterfaceText(int language, const QString& text);
// The same in the language of the context's company.
QString InterfaceText(const CompanyContext& ctx, const QString& text);

}  // namespace qen
