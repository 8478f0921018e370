// The user's voice profile (speech/voice_profile.h) as the settings sheet
// shows it: what it was learned from and how it measured, and a way to
// forget it. Read when made and on refresh(); a profile that cannot be
// used is shown with the reason.
//
// Main thread only. Forgetting removes a few megabytes in one folder,
// quick enough to do there.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>

namespace orvana {

class VoiceSettings : public QObject {
    Q_OBJECT
    // True when a usable profile exists.
    Q_PROPERTY(bool learned READ learned NOTIFY changed)
    // One sentence on the profile, or on why there is none.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    explicit VoiceSettings(QObject* parent = nullptr);
    // The profile in `folder` instead of the standard one (for tests).
    VoiceSettings(std::filesystem::path folder, QObject* parent);

    [[nodiscard]] bool learned() const { return learned_; }
    [[nodiscard]] QString summary() const { return summary_; }

    // Reads the profile again.
    Q_INVOKABLE void refresh();
    // Removes the profile; recognition goes back to the plain model. When
    // it cannot be removed, the summary says why.
    Q_INVOKABLE void forget();

signals:
    void changed();

private:
    std::filesystem::path folder_;
    bool learned_ = false;
    QString summary_;
};

}  // namespace orvana
