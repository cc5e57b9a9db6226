#include "look/Look.hpp"

#include <QApplication>
#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace look {

namespace {

// x to the power 2.4 for x in (0, 1]: x² times the fifth root of x², by Newton's steps to the last bit. Not
// libm's pow, whose tables every start of a window would fault in (a quarter of a megabyte) for the few
// colours of its palette.
double toThePowerOf2Point4(double x)
{
    const double square = x * x;
    double root = 1; // the fifth root of x² is at most 1 here: from above, the steps come down to it
    for (int step = 0; step < 60; ++step) {
        const double fourth = root * root * root * root;
        const double next = (4 * root + square / fourth) / 5;
        if (next >= root)
            break;
        root = next;
    }
    return square * root;
}

} // namespace

double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : toThePowerOf2Point4((v + 0.055) / 1.055);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor focusMark(const QPalette& palette, const QColor& behind)
{
    constexpr double kEnough = 3.0;
    const QColor highlight = palette.color(QPalette::Highlight);
    if (contrast(highlight, behind) >= kEnough)
        return highlight;
    const QColor text = palette.color(QPalette::Text);
    const QColor highlightedText = palette.color(QPalette::HighlightedText);
    // On a tie the plain text colour wins.
    return contrast(text, behind) >= contrast(highlightedText, behind) ? text : highlightedText;
}

namespace {

// An unset variable arrives as an empty array and so counts as not dark.
bool namesDark(const QByteArray& value)
{
    return value.toLower().contains("dark");
}

// The settings portal's colour scheme: 1 prefers dark, 2 light, 0 no preference. Asked with a short wait, and
// only of a portal that runs (nothing is started for it).
bool portalPrefersDark()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
    // The order matters: the interface pointer is tested before it is used to ask the bus who is
    // registered.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(kPortal)))
        return false;
    QDBusMessage read =
        QDBusMessage::createMethodCall(QLatin1String(kPortal), QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    constexpr int kWaitMs = 300;
    // Blocks the caller for up to 300 ms; a timeout comes back as an error message, which the type
    // check below turns into "not dark".
    const QDBusMessage answer = bus.call(read, QDBus::Block, kWaitMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    QVariant value = answer.arguments().constFirst();
    // The value comes wrapped in a variant, once or (older portals) twice.
    for (int i = 0; i < 2 && value.canConvert<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value.toUInt() == 1;
}

} // namespace

bool darkAsked()
{
    // The portal is asked last, so its wait is spared when a variable already names a dark look. A
    // variable naming a light theme does not settle the matter: the portal may still answer dark.
    return namesDark(qgetenv("QT_STYLE_OVERRIDE")) || namesDark(qgetenv("GTK_THEME")) || portalPrefersDark();
}

QPalette darkPalette()
{
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor text(0xe8, 0xe8, 0xe8);
    const QColor button(0x3a, 0x3c, 0x40);
    const QColor highlight(0x4f, 0x9c, 0xf0);
    const QColor disabledText(0x9a, 0x9d, 0xa3);
    QPalette p;
    // Active and Inactive get the same colours, so a window does not change its look when it loses
    // the focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        // A disabled field takes the window's colour and so sinks into its surroundings.
        p.setColor(group, QPalette::Base, disabled ? window : base);
        p.setColor(group, QPalette::AlternateBase, QColor(0x26, 0x28, 0x2b));
        p.setColor(group, QPalette::Text, disabled ? disabledText : text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        p.setColor(group, QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
        p.setColor(group, QPalette::Highlight, disabled ? QColor(0x4a, 0x4d, 0x52) : highlight);
        // Goes with the highlight set just above: near-black on the bright blue, but light text on
        // the dark grey of a disabled selection.
        p.setColor(group, QPalette::HighlightedText, disabled ? text : QColor(0x10, 0x10, 0x10));
        p.setColor(group, QPalette::ToolTipBase, QColor(0x3a, 0x3c, 0x40));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, QColor(0x7a, 0xb7, 0xff));
        p.setColor(group, QPalette::LinkVisited, QColor(0xc0, 0x9a, 0xff));
        p.setColor(group, QPalette::Light, QColor(0x50, 0x53, 0x58));
        p.setColor(group, QPalette::Midlight, QColor(0x44, 0x46, 0x4b));
        p.setColor(group, QPalette::Mid, QColor(0x33, 0x35, 0x38));
        p.setColor(group, QPalette::Dark, QColor(0x18, 0x19, 0x1b));
        p.setColor(group, QPalette::Shadow, QColor(0x0c, 0x0c, 0x0d));
    }
    return p;
}

QPalette paletteFor(const QPalette& given, bool dark)
{
    QPalette p = dark ? darkPalette() : given;
    constexpr double kReadable = 4.5;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = p.color(group, QPalette::HighlightedText);
        QColor highlight = p.color(group, QPalette::Highlight);
        const bool lightText = text.lightnessF() >= 0.5;
        for (int step = 0; step < 40 && contrast(text, highlight) < kReadable; ++step)
            highlight = lightText ? highlight.darker(105) : highlight.lighter(105);
        p.setColor(group, QPalette::Highlight, highlight);
    }
    // A window that does not have the focus is still read (a station's table of keys, watched from the bench):
    // where a style dims its text below 4.5:1 there (Adwaita-Dark's 4.37:1, which looks disabled), it keeps
    // the text of the window that has the focus.
    for (const auto& [text, ground] : {std::pair{QPalette::Text, QPalette::Base},
                                       {QPalette::Text, QPalette::AlternateBase},
                                       {QPalette::WindowText, QPalette::Window},
                                       {QPalette::ButtonText, QPalette::Button}}) {
        if (contrast(p.color(QPalette::Inactive, text), p.color(QPalette::Inactive, ground)) < kReadable)
            p.setColor(QPalette::Inactive, text, p.color(QPalette::Active, text));
    }
    return p;
}

void applyAskedLook(QApplication& app)
{
    const bool fusion = app.style() && app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
    // darkAsked runs only under Fusion, so other styles never pay for the portal call; their
    // palette still has its highlight adjusted.
    const QPalette wanted = paletteFor(QApplication::palette(), fusion && darkAsked());
    // Setting a palette makes widgets update, so an unchanged one is not set again.
    if (wanted != QApplication::palette())
        QApplication::setPalette(wanted);
}

} // namespace look
