#pragma once
// Voucher templates (MF_VHID, TF_VHID): the catalogue of bill kinds with the debit and credit
// lines of their templates, and the editor behind the template window. A template's lines are
// fixed by its kind: the editor makes them all and the user only fills in accounts and cash-flow
// items. Texts of set INVMODEL.

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "MHBKey.h"
#include "SqlDataSets.h"

namespace qen {

extern const char* const kVoucherTemplateTexts;   // "INVMODEL"
extern const char* const kVoucherTemplateProgram; // "REFB"

// A bill kind of the templates. Line n of a template is named by text firstLineTitle + n - 1;
// lines 1 to debitLines are debits, the creditLines after them credits.
struct TemplateBillKind {
    const char* billId;
    int firstLineTitle;
    int debitLines;
    int creditLines;
    int lineCount() const { return debitLines + creditLines; }
};

constexpr int kTemplateBillKindCount = 60;
// In the order of the window's kind list (the kind's "position").
const std::array<TemplateBillKind, kTemplateBillKindCount>& TemplateBillKinds();
// Position of a bill id (trimmed, upper-cased); -1 when it is not in the catalogue.
int TemplateBillKindPosition(const QString& billId);
// First line-title text of the bill id's kind; 0 when it is not in the catalogue.
int CatalogLineTitleBase(const QString& billId);
// Name of the kind at a position (text 10008 + position) in the company's language.
QString TemplateBillKindName(const CompanyContext& ctx, int position);

// A line-title text without its first character, trimmed, split at "/" into title and description.
struct TemplateLineTitle {
    QString title, description;
};
TemplateLineTitle SplitLineTitle(const QString& text);

// The number a new template of the kind takes: counting from 1 along the kind's numbers in order,
// the first one missing ("02" after "01", "03"). Nothing when 1 to 99 are all taken. A number that
// is no integer throws EConvertError.
std::optional<QString> FirstFreeTemplateNumber(CompanyContext& ctx, const QString& billId);

// The bill-id column of the template find list: a catalogue bill id with the template number,
// "RT (02)"; a bill id outside the catalogue as stored.
QString TemplateFindText(const QString& billId, const QString& vohId);

// The template window's logic: all templates in key order on the tool bar's head, the lines of
// the template shown in two memory tables, and the tool bar's events.
class VoucherTemplateEditor : public QObject {
    Q_OBJECT
public:
    // The kind shown first is the bill id's (the first kind when it is not in the catalogue).
    // The tool bar's rights are the user's rights on program REFB.
    VoucherTemplateEditor(CompanyContext& ctx, const QString& billId, QObject* parent = nullptr);
    ~VoucherTemplateEditor() override;

    MSQLTable head;                 // MF_VHID, every template in key order
    MMemTable debitLines, creditLines;  // BIL_ID, VOH_ID, DC, ACC_NO, DSR, ACC_EXP, REM_ID, DSC1, TITLE, ACC_NAME
    MHBKey key;                     // on head: save checks the codes, the after-post writes the lines

    int position() const { return position_; }
    const TemplateBillKind& kind() const;
    bool linesLoaded() const { return linesLoaded_; }
    // Set by a delete: the next new-record event of the head (an edit of the emptied table) is
    // cancelled silently. Showing the window and the user's own add clear it.
    bool justDeleted() const { return justDeleted_; }

    // When the window shows: the selected kind's first template.
    void show();
    // Shows the first template of the kind at a position, making template "01" with all its lines
    // when the kind has none (lines left without a head are deleted first). False when pending
    // changes stopped it.
    bool selectBillKind(int position);
    // Moves to a template; false when it does not exist or pending changes stopped it.
    bool moveTo(const QString& billId, const QString& vohId);
    // Moves to the template picked in the find list by its bill-id column text ("RT (02)"), of
    // whatever kind; false when the text names no template of the catalogue.
    bool moveToFound(const QString& findText);
    // Tool bar buttons; false when stopped or refused.
    bool addTemplate();
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    bool cancel();
    bool navigate(int button);  // MHBKey::First, Prior, Next, Last
    // Reads the lines of the head's template again.
    void loadTemplateLines();

    enum class BadCode { None, DebitAccount, CreditAccount, DebitCashFlow, CreditCashFlow };
    // The first unknown account or cash-flow item, debit lines before credit lines; the table
    // with the bad line stands on it.
    BadCode checkLineCodes();

    // The window selects a kind in its list (the head moved to a template of another kind).
    std::function<void(int position)> onKindFollowed;
    // The window puts the focus on the offending code after a refused save.
    std::function<void(BadCode)> onBadCode;
    // The window shows the template the head moved to.
    std::function<void()> onTemplateShown;
    // A line's code changed and the head went into edit: the window gives the focus back to the
    // line grid that had it.
    std::function<void()> onMarkedModified;

private:
    void recordMoved();
    void newTemplate();
    void fillNewLines();
    void saveTemplateLines();
    void deleteTemplateLines(const QString& billId, const QString& vohId);
    void markModified();
    void pendingChanges();  // the click event's question for buttons other than save and delete
    void onClick(int button);
    void addLine(MMemTable& lines, const QString& billId, const QString& vohId, const QString& dc, int itm,
                 const QString& accNo, const QString& dsr, const QString& accExp, const QString& accName = {});
    bool remarkSwitch(const QString& billId) const;

    CompanyContext& ctx_;
    int position_ = 0;
    bool linesLoaded_ = false;
    bool justDeleted_ = false;
};

}  // namespace qen
