// The product logo shown at the top of the window, 315 × 70 pixels, drawn by the program itself.
#pragma once

#include <QPixmap>

QPixmap keravonLogo();
