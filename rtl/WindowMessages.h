#pragma once
// Messages between windows. They keep their numbers and travel as Qt events, only to windows
// the host has registered; a handle is the number a registered window was given.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

namespace qen {

enum WindowMessage : int {
    WM_REFRESHAPPROVAL = 1125,
    WM_QUERYBATCHINFO = 1223,
    WM_EXPENSEBILLDONE = 1425,
    WM_STARTNEWBILL = 1426,
    WM_INCOMEBILLDONE = 1427,
    WM_SHOWBATCHNO = 1737,
    WM_BILLRESULT = 1937,
    WM_OPENWITHPARAM = 2024,
    WM_ENABLETEMPLATE = 2500,
};

class QenMessageEvent : public QEvent {
public:
    QenMessageEvent(int message, QString text, int sender = 0);
    static QEvent::Type eventType();
    int message() const { return message_; }
    const QString& text() const { return text_; }
    int sender() const { return sender_; }  // handle of the sending window, 0 when none
    // The number that comes with some messages (the batch mode of WM_QUERYBATCHINFO).
    int wParam = 0;
    // The answer of a window to a message that asks for one, a sized text.
    std::optional<QString> reply;

private:
    int message_;
    QString text_;
    int sender_;
};

// Windows that may receive messages, by handle. A window leaves the registry when destroyed.
class WindowRegistry {
public:
    static int add(QObject* window);  // the window's handle (the same one when added again)
    static QObject* find(int handle);  // nullptr for an unknown or closed window
    static int handleOf(const QObject* window);
    // Posts a message to a registered window; false (nothing sent) for an unknown handle.
    static bool post(int handle, int message, const QString& text, int sender = 0);
    // Delivers at once (as a sent message); false for an unknown handle.
    static bool send(int handle, int message, const QString& text, int sender = 0);
    // Delivers at once with a number and returns the window's answer; nothing for an unknown
    // handle or a window that did not answer.
    static std::optional<QString> query(int handle, int message, int wParam, const QString& text);
};

// The number of the registered message `name` ("KTRQENAO"): the same for the same name (letters
// of either case) in the whole process, apart from the numbered messages above.
int RegisterWindowMessage(const QString& name);

// The hand-over of one record to the window about to be opened (field name and value); the
// opened window takes it, which erases it.
void WriteEditHandOver(const QString& fieldName, const QString& fieldValue);
std::optional<std::pair<QString, QString>> TakeEditHandOver();

}  // namespace qen
