/*
 * Turns what is found in the voice profile's folder into a flag and a sentence to show, and
 * announces both with changed() after each reading.
 */
#include "editor/voice_settings.h"
#include "editor/core_text.h"

#include "speech/voice_profile.h"

namespace orvana {

VoiceSettings::VoiceSettings(QObject* parent) : VoiceSettings(VoiceProfile::standardFolder(), parent) {}

VoiceSettings::VoiceSettings(std::filesystem::path folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    refresh();
}

void VoiceSettings::refresh() {
    const auto found = VoiceProfile::read(folder_);
    learned_ = found.profile.has_value();
    // A usable profile comes first, then the note that came with the reading; the text for a voice
    // not learned yet is shown only when there is neither.
    if (found.profile) summary_ = shownText(VoiceProfile::summary(found.profile->record));
    else if (!found.note.empty()) summary_ = shownText(found.note);
    else
        summary_ = tr(
            "Your voice: not learned yet. Orvana learns it in the background once your projects hold 2 minutes "
            "of captions you typed over or confirmed, made from your script, or exported, and keeps what it "
            "learned only when it recognises you better.");
    emit changed();
}

void VoiceSettings::forget() {
    try {
        (void)VoiceProfile::forget(folder_);
        refresh();
    } catch (const std::exception& e) {
        // Read again before the message is set, since refresh() writes summary_ and would replace
        // it.
        refresh();
        summary_ = tr("Your voice could not be forgotten: %1").arg(QString::fromStdString(e.what()));
        emit changed();
    }
}

}  // namespace orvana
