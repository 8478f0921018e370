// Keeping the machine awake during long work the user started (making
// captions, exporting): while a SystemActivity exists, the desktop's idle
// inhibitor holds, through the freedesktop ScreenSaver service on the
// session bus. Without a session bus (a headless machine, CI) it does
// nothing. The inhibition is released when the object goes.
//
// Threading: made and destroyed on the main thread; the D-Bus calls are
// asynchronous, so neither blocks it.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvana {

class SystemActivity {
public:
    explicit SystemActivity(const QString& reason);
    ~SystemActivity();
    SystemActivity(const SystemActivity&) = delete;
    SystemActivity& operator=(const SystemActivity&) = delete;

    // Whether the request reached an inhibitor (known once its answer came).
    [[nodiscard]] bool held() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orvana
