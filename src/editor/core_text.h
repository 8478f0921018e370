// The core's English texts in the user's language. The core (src/model,
// src/speech, src/video, src/library) has no Qt and writes its messages,
// job steps, labels and undo step names in English; each enters the window
// through the editor, which passes it through shownText() there. A text is
// matched against one table of the known ones, whole or as a template with
// %1, %2… for its variable parts (a file name, a number, a library's own
// message), and comes out translated in the context "CoreText"; a text the
// table does not know is shown as it is. Main thread or any thread: it only
// reads the installed translators.
#pragma once

#include <QString>

#include <string_view>

namespace orvana {

[[nodiscard]] QString shownText(std::string_view english);
[[nodiscard]] QString shownText(const QString& english);

}  // namespace orvana
