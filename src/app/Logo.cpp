// Draws the Keravon logo: a key head and the product name on a dark blue band.
#include "Logo.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap keravonLogo()
{
    QImage image(315, 70, QImage::Format_RGB888);
    QPainter p(&image);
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
    return QPixmap::fromImage(image);
}
