/*
 * Sends questions and messages to the one prompter installed for the process. The pointer does not
 * own it, so an installed prompter must be replaced before it is destroyed.
 */
#include "Prompt.h"

#include <cstdio>

namespace qen {

namespace {

int defaultAnswer(int buttons) {
    // The order of this list decides, not the bit values: mbNo | mbCancel gives mbCancel.
    for (int b : {mbOK, mbYes, mbCancel, mbNo, mbAbort, mbRetry, mbIgnore})
        if (buttons & b) return b;
    return mbOK;
}

class HeadlessPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType, int buttons) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return defaultAnswer(buttons);
    }
};

HeadlessPrompter g_headless;
Prompter* g_prompter = &g_headless;

}  // namespace

Prompter& prompter() { return *g_prompter; }
void setPrompter(Prompter* p) { g_prompter = p ? p : &g_headless; }

int MessageDlg(const QString& text, MsgDlgType type, int buttons) { return prompter().messageDlg(text, type, buttons); }
void ShowMessage(const QString& text) { MessageDlg(text, MsgDlgType::Information, mbOK); }

int ScriptedPrompter::messageDlg(const QString& text, MsgDlgType type, int buttons) {
    shown << text;
    types << type;
    // Returned as queued, without a check against the buttons offered.
    if (!answers.isEmpty()) return answers.takeFirst();
    return defaultAnswer(buttons);
}

}  // namespace qen
