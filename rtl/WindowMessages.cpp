/*
 * Carries numbered messages between windows as Qt events. A window gets its handle from add(), and
 * post(), send() and query() look that handle up again at each call, so a closed window is not
 * found and nothing is sent. The registry, the numbers of named messages and the pending hand-over
 * are function-local statics, made on first use and shared by the whole process.
 */
#include "WindowMessages.h"

#include <QCoreApplication>
#include <QHash>

#include "HostInterface.h"

namespace qen {

HostInterface& host() {
    static HostInterface h;
    return h;
}

QenMessageEvent::QenMessageEvent(int message, QString text, int sender)
    : QEvent(eventType()), message_(message), text_(std::move(text)), sender_(sender) {}

QEvent::Type QenMessageEvent::eventType() {
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

namespace {
// The counter is raised before use, so the first handle is 1001 and 0 stays free to mean "no
// window".
struct Registry {
    QHash<int, QPointer<QObject>> byHandle;
    int next = 1000;
};
Registry& registry() {
    static Registry r;
    return r;
}
std::optional<std::pair<QString, QString>>& handOver() {
    static std::optional<std::pair<QString, QString>> h;
    return h;
}
}  // namespace

int WindowRegistry::add(QObject* window) {
    if (!window) return 0;
    if (const int h = handleOf(window)) return h;
    Registry& r = registry();
    const int h = ++r.next;
    r.byHandle.insert(h, window);
    // Captures the number, not the window: its QPointer is already cleared when destroyed() is
    // emitted, so a search by pointer would no longer find the entry.
    QObject::connect(window, &QObject::destroyed, [h] { registry().byHandle.remove(h); });
    return h;
}

QObject* WindowRegistry::find(int handle) {
    auto it = registry().byHandle.constFind(handle);
    return it == registry().byHandle.constEnd() ? nullptr : it->data();
}

int WindowRegistry::handleOf(const QObject* window) {
    const Registry& r = registry();
    for (auto it = r.byHandle.constBegin(); it != r.byHandle.constEnd(); ++it)
        if (it->data() == window) return it.key();
    return 0;
}

bool WindowRegistry::post(int handle, int message, const QString& text, int sender) {
    QObject* w = find(handle);
    if (!w) return false;
    // The event must be on the heap, as Qt's queue owns and deletes it; send() and query() deliver
    // before returning and can use the stack.
    QCoreApplication::postEvent(w, new QenMessageEvent(message, text, sender));
    return true;
}

bool WindowRegistry::send(int handle, int message, const QString& text, int sender) {
    QObject* w = find(handle);
    if (!w) return false;
    QenMessageEvent e(message, text, sender);
    QCoreApplication::sendEvent(w, &e);
    return true;
}

std::optional<QString> WindowRegistry::query(int handle, int message, int wParam, const QString& text) {
    QObject* w = find(handle);
    if (!w) return std::nullopt;
    QenMessageEvent e(message, text);
    e.wParam = wParam;
    QCoreApplication::sendEvent(w, &e);
    return e.reply;
}

int RegisterWindowMessage(const QString& name) {
    static QHash<QString, int> numbers;
    const QString key = name.trimmed().toUpper();
    if (key.isEmpty()) return 0;
    auto it = numbers.constFind(key);
    // The size is taken before the insertion: the first name gets 0xC000, the second 0xC001.
    if (it == numbers.constEnd()) it = numbers.insert(key, 0xC000 + int(numbers.size()));
    return *it;
}

void WriteEditHandOver(const QString& fieldName, const QString& fieldValue) { handOver() = {{fieldName, fieldValue}}; }

std::optional<std::pair<QString, QString>> TakeEditHandOver() {
    auto v = handOver();
    handOver().reset();
    return v;
}

}  // namespace qen
