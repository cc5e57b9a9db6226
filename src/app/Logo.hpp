// The product logo shown at the top of the window, 315 × 70 pixels (twice that on a 2× screen).
#pragma once

#include <QPixmap>

QPixmap keravonLogo();
