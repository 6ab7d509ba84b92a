#pragma once
// The offset dialog of the receipt and payment bills: the offset kind of the window in QenAA2.h.

#include "receipts/Offsets.h"
#include "receipts/ui/QenAA2.h"

namespace qen {

class TQenAA1Form : public TPickedLinesForm {
public:
    TQenAA1Form(OffsetWriteOff& logic, QWidget* owner);
};

// The offset button: creates the dialog once (owner: the bill's grid) and shows it; on OK
// the dialog has written the head's AMTN_ARP and AMT_ARP.
void ShowOffsetDialog(QPointer<TQenAA1Form>& dialog, OffsetWriteOff& logic, const QString& side, const QString& rpNo,
                      DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                      QWidget* owner);

}  // namespace qen
