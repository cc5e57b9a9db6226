// The logo, drawn ahead of time (tools/render_logo.cpp) and kept in the program's resources at 1× and 2×, and
// the window icon, the installed icon's own file.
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
    return QIcon(QStringLiteral(":/keravon-manager.svg"));
}

QPixmap keravonLogo()
{
    needResources();
    const bool sharp = qApp && qApp->devicePixelRatio() > 1.0;
    QPixmap logo(sharp ? QStringLiteral(":/keravon-logo@2x.png") : QStringLiteral(":/keravon-logo.png"));
    logo.setDevicePixelRatio(sharp ? 2.0 : 1.0);
    return logo;
}
