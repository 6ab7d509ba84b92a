#pragma once
// A window (or plain object) that records the window messages it receives as "number:text".
#include <QEvent>
#include <QStringList>

#include "WindowMessages.h"

namespace qen::test {

template <typename Base>
struct MessageRecorder : Base {
    QStringList got;
    bool event(QEvent* e) override {
        if (e->type() == QenMessageEvent::eventType()) {
            auto* m = static_cast<QenMessageEvent*>(e);
            got << QString::number(m->message()) + ":" + m->text();
            return true;
        }
        return Base::event(e);
    }
};

}  // namespace qen::test
