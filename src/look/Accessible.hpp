// What a screen reader is told of the windows' widgets where Qt's own interfaces would tell it wrongly. It
// brings in no Qt header (and none of its keywords).
#pragma once

class QWidget;

namespace accessible {

// What a widget is told as rather than what its class would say.
enum class Told {
    Panel,        // a frame that groups controls, not a window's frame
    Notification, // a line whose every change a screen reader announces, focused or not
};
// Set before the widget is first asked for its accessible interface (one made before is made again).
void tellAs(QWidget* widget, Told role);

// Installs, once for the program, the interfaces that tell: a window made of a plain widget as a window (Qt
// tells it as a "filler"), a widget told as something (tellAs) as that, and a combo box by its caption (a
// label whose buddy it is) or else its accessible name, where Qt on Linux gives the current value as the
// name (a screen reader reads the value from the box's entry or list either way).
void install();

} // namespace accessible
