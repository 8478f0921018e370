#include "editor/app_settings.h"

#include <QSettings>

namespace orvana {

namespace {

// Named here rather than by the application object, so that every program
// that shows or uses these choices (the window, its tests) finds the same file.
QSettings stored() { return QSettings(QStringLiteral("Orvana"), QStringLiteral("Orvana")); }

const QString writeDigitsKey = QStringLiteral("captions/writeNumbersAsDigits");

}  // namespace

bool AppSettings::writeDigits() const { return stored().value(writeDigitsKey, true).toBool(); }

void AppSettings::setWriteDigits(bool on) {
    if (on == writeDigits()) return;
    stored().setValue(writeDigitsKey, on);
    emit writeDigitsChanged();
}

SpeechText::Rules AppSettings::textRules() {
    SpeechText::Rules rules;
    rules.digits = AppSettings().writeDigits();
    return rules;
}

}  // namespace orvana
