// The windows' colours: Fusion's light palette, or a dark one when the user asked for a dark look, and the
// contrast rules every pair of colours the windows draw is held to.
#pragma once

// Declared only, so that including this brings in no Qt header (and none of its keywords).
class QApplication;
class QColor;
class QPalette;

namespace look {

// Contrast between two colours as the accessibility guidelines reckon it: 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b);

// The colour of a focus frame drawn on `behind`: the palette's highlight where it stands out at least 3:1,
// else whichever of the text colours stands out most.
QColor focusMark(const QPalette& palette, const QColor& behind);

// Whether the user asked for a dark look: a dark style named in QT_STYLE_OVERRIDE ("Adwaita-Dark"), a dark
// GTK theme in GTK_THEME ("Adwaita:dark"), or the desktop's preference told by the settings portal
// (org.freedesktop.appearance color-scheme 1, "prefer dark"), asked only when a portal runs.
bool darkAsked();

// Fusion's colours for a dark window: text on its ground at least 7:1, highlighted and disabled text at least
// 4.5:1, and the highlight at least 3:1 against the ground it marks.
QPalette darkPalette();

// The palette the windows use: the dark one when `dark`, else `given` (the style's or the desktop theme's);
// either with its selection readable: where selected text stands out less than 4.5:1 from the highlight (as
// on Fusion's light palette), the highlight is made darker (or lighter) until it does; and with the text of a
// window without the focus as readable: where it stands out less than 4.5:1 from its ground, it is the text
// of a window with the focus.
QPalette paletteFor(const QPalette& given, bool dark);

// Gives the application paletteFor its palette, dark when the user asked for a dark look and the style is
// Fusion (whose layout the windows keep; another style brings its own colours).
void applyAskedLook(QApplication& app);

} // namespace look
