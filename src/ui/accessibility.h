// What screen readers hear of the window's items, where Qt Quick 6.4 tells
// them less than the window shows: an item that is disabled, itself or
// through a parent (a row of buttons disabled as one), is reported disabled
// and not focusable, and a menu of the menu bar has the role of a menu item
// (Qt's controls call it a menu bar). Everything else is Qt's own.
#pragma once

namespace orvana {

// Puts the items' accessibility in place for every window made after it.
// Idempotent. Main thread, after the application object exists.
void installAccessibility();

}  // namespace orvana
