#pragma once
// Long checks run on the user-interface thread and let pending window
// events through now and then, so that a stop button can be clicked and
// the window repaints. Letting them through after every single item would
// cost more than the work itself on a large tree, so it happens once an
// interval has passed.

#include <QElapsedTimer>

namespace vexa {

class EventPump {
public:
    static constexpr int kDefaultIntervalMs = 15;

    explicit EventPump(int intervalMs = kDefaultIntervalMs);

    // True when the interval has passed since events were last let through.
    bool due() const;
    // Lets pending events through when due; true when it did.
    bool maybe();
    // Lets pending events through now.
    void now();

private:
    int intervalMs_;
    QElapsedTimer since_;
};

} // namespace vexa
