// What a screen reader is told of the window's widgets where Qt's own interfaces would tell it wrongly.
#pragma once

namespace accessible {

// Installs, once for the program, the interfaces that tell: the main window as a window (a plain top-level
// widget is a "filler"), a widget that names a role of its own (widgets::tellAs) as that role, and a combo box
// with a caption (a label whose buddy it is) by its caption, where Qt on Linux gives the current value as the
// name (a screen reader reads the value from the box's entry or list either way).
void install();

} // namespace accessible
