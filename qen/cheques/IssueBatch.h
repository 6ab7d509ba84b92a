#pragma once
// The batch issue of notes payable ("KM"): one line per note of a supplier, numbered by F5 like
// the cheques of the worksheet. Saving registers one note payable per note number (the lines of
// one number summed) in the notes register with the batch as source; an edit first takes back
// the notes of the stored lines that have not moved on, a delete takes them all back.

#include "cheques/IssueSheet.h"

namespace qen {

extern const IssueSheetKind kIssueBatchKind;

class IssueBatch : public IssueSheet {
    Q_OBJECT
public:
    explicit IssueBatch(CompanyContext& ctx, QObject* parent = nullptr);

protected:
    void defineExtraFields(IssueLines& l) override;
    void checkLines() override;
    void flush() override;
    void deleteSheet() override;

private:
    void unregisterNotes(const IssueLines& l);
    void registerNotes();
};

}  // namespace qen
