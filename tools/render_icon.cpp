// render-icon: draws a scalable icon (the installed SVG) as PNG files of the sizes a window icon is shown at,
// which the window takes from its resources; so the program loads no SVG renderer to show its icon. It takes
// the SVG through Qt's own icon engine. Rerun it after a change of the SVG and commit the files:
//   render-icon packaging/keravon-manager.svg src/app/resources/keravon-manager 16 32 48 64 128
// writes src/app/resources/keravon-manager-16.png and so on.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-icon ICON.svg OUT-PREFIX SIZE...\n");
        return 1;
    }
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QImage image = icon.pixmap(size, size).toImage();
        const QString out = QString::fromLocal8Bit(argv[2]) + "-" + QString::number(size) + ".png";
        if (size <= 0 || image.isNull() || image.width() != size || !image.save(out, "PNG")) {
            std::fprintf(stderr, "render-icon: cannot draw %s at %d: %s\n", argv[1], size, qPrintable(out));
            return 1;
        }
    }
    return 0;
}
