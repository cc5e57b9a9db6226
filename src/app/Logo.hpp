// The product logo shown at the top of the window, 315 × 70 pixels (twice that on a 2× screen).
#pragma once

#include <QIcon>
#include <QPixmap>

QPixmap keravonLogo();
// The window's icon: the icon installed for the desktop (packaging/keravon-manager.svg).
QIcon keravonIcon();
