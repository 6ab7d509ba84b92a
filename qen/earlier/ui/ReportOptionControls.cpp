/*
 * Builds the check box that turns on the merging of bank document rows. Its object name is the key
 * of the condition, so both stay tied together.
 */
#include "earlier/ui/ReportOptionControls.h"

#include <QBoxLayout>
#include <QCheckBox>

#include "Edition.h"
#include "Language.h"
#include "earlier/ReportOptions.h"

namespace qen::earlier {

QCheckBox* AddMergeDocumentsBox(const CompanyContext& ctx, QBoxLayout& panel, QWidget* parent) {
    if (!IsEarlierEdition()) return nullptr;
    auto* box = new QCheckBox(LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10051), parent);
    box->setObjectName(QString::fromLatin1(kMergeDocumentsCondition));
    panel.addWidget(box);
    return box;
}

}  // namespace qen::earlier
