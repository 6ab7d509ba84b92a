#pragma once
// The one way services ask questions and show messages. The window layer installs a prompter
// that shows dialogs; tests install a scripted one.

#include <QList>
#include <QString>
#include <QStringList>

namespace qen {

enum class MsgDlgType { Information, Warning, Error, Confirmation };
enum MsgDlgButton { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64 };
// Results use the button values (mrOK = mbOK ...).
constexpr int mrOK = mbOK, mrCancel = mbCancel, mrYes = mbYes, mrNo = mbNo;

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows a message with the given buttons and returns the button chosen.
    virtual int messageDlg(const QString& text, MsgDlgType type, int buttons) = 0;
};

// The prompter in force (a headless one that writes to standard error and answers with the
// first of OK, Yes, Cancel offered, until the window layer installs its own).
Prompter& prompter();
void setPrompter(Prompter* p);  // nullptr restores the headless one

int MessageDlg(const QString& text, MsgDlgType type, int buttons);
void ShowMessage(const QString& text);

// For tests: records every message and answers from a list (then with the default answer).
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter() { setPrompter(this); }
    ~ScriptedPrompter() override { setPrompter(nullptr); }
    int messageDlg(const QString& text, MsgDlgType type, int buttons) override;
    QStringList shown;
    QList<MsgDlgType> types;
    QList<int> answers;  // taken from the front
};

}  // namespace qen
