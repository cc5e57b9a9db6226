// render-logo: draws the Keravon logo (a key head and the product name on a dark blue band, 315 × 70) at 1×
// and 2× into PNG files, which the window shows from its resources; so the program draws no logo and loads no
// font for it at start. Rerun it after a change of the drawing and commit the two files:
//   render-logo src/app/resources/keravon-logo.png src/app/resources/keravon-logo@2x.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage drawLogo(int scale)
{
    QImage image(315 * scale, 70 * scale, QImage::Format_RGB888);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 315, 70);
    band.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
    band.setColorAt(1, QColor(0x1f, 0x5f, 0xa8));
    p.fillRect(image.rect(), band);

    // The key: a ring with a bit, in gold.
    const QColor gold(0xf2, 0xc1, 0x4e);
    p.setPen(QPen(gold, 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(36, 35), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawRect(QRectF(50, 32, 34, 6));
    p.drawRect(QRectF(72, 38, 5, 9));
    p.drawRect(QRectF(80, 38, 4, 6));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setStyleHint(QFont::SansSerif);
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(98, 6, 210, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KERAVON"));
    QFont subtitle = title;
    subtitle.setPixelSize(14);
    subtitle.setBold(false);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(subtitle);
    p.setPen(gold);
    p.drawText(QRectF(100, 42, 210, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MANAGER"));
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-logo OUT.png OUT@2x.png\n");
        return 1;
    }
    for (int scale = 1; scale <= 2; ++scale) {
        if (!drawLogo(scale).save(QString::fromLocal8Bit(argv[scale]), "PNG")) {
            std::fprintf(stderr, "render-logo: cannot write %s\n", argv[scale]);
            return 1;
        }
    }
    return 0;
}
