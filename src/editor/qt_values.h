// Project values as the views take them: text as QString, colours as
// QColor. Internal to the editor's parts.
#pragma once

#include "model/caption.h"

#include <QColor>
#include <QString>

#include <string>
#include <string_view>

namespace orvana {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline QColor toQColor(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

// A colour from a picker may be in another model (HSV, a wide gamut); the
// project stores sRGB components.
inline RGBA fromQColor(const QColor& colour) {
    const QColor c = colour.toRgb();
    const double components[] = {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
    return RGBA::fromComponents(components).value_or(RGBA{});
}

}  // namespace orvana
