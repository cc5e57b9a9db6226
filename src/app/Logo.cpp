// The logo, drawn ahead of time (tools/render_logo.cpp) and kept in the program's resources at 1× and 2×, and
// the window icon, the installed icon's SVG drawn ahead of time at its sizes (tools/render_icon.cpp).
#include "app/Logo.hpp"

#include <QGuiApplication>

// The resources live in a static library: naming them here keeps the linker from dropping them. The macro
// declares a function of the global namespace, so it is used outside any namespace.
static bool loadResources()
{
    Q_INIT_RESOURCE(resources);
    return true;
}

static void needResources()
{
    static const bool kLoaded = loadResources();
    (void)kLoaded;
}

QIcon keravonIcon()
{
    needResources();
    // The installed SVG drawn ahead of time at the sizes a window icon is shown at (tools/render_icon.cpp):
    // showing it loads no SVG renderer.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/keravon-manager-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap keravonLogo()
{
    needResources();
    const bool sharp = qApp && qApp->devicePixelRatio() > 1.0;
    QPixmap logo(sharp ? QStringLiteral(":/keravon-logo@2x.png") : QStringLiteral(":/keravon-logo.png"));
    logo.setDevicePixelRatio(sharp ? 2.0 : 1.0);
    return logo;
}
