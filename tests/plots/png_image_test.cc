#include "plots/png_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <stdexcept>
#include <string>

#include "plots/chart_render.h"

namespace zelmora::plots {
namespace {

// A drawing with what charts hold (flat areas, antialiased lines and text) and pixels that no
// filter predicts, so every byte of the encoding is exercised.
QImage Drawing(QImage::Format format) {
  QImage image(97, 61, format);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 90, 200), 2.5));
    painter.drawLine(3, 50, 90, 7);
    painter.drawText(10, 30, QStringLiteral("catch %"));
  }
  for (int x = 0; x < image.width(); ++x)
    image.setPixelColor(x, 60, QColor((x * 37) % 256, (x * 101) % 256, (x * 211) % 256));
  return image;
}

TEST(PngBytes, DecodesToTheSamePixelsAndResolutionInEveryFormatAChartUses) {
  EnsureGuiApplication();
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
    QImage image = Drawing(format);
    image.setDotsPerMeterX(7559);  // 192 dpi, a window's chart saved at 200 %
    image.setDotsPerMeterY(7559);
    const std::string png = PngBytes(image);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                  static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
              image.convertToFormat(QImage::Format_RGB32))
        << "format " << format;
    EXPECT_EQ(back.dotsPerMeterX(), 7559);
    EXPECT_EQ(back.dotsPerMeterY(), 7559);
  }
}

TEST(PngBytes, RefusesAnEmptyImage) {
  EXPECT_THROW((void)PngBytes(QImage()), std::runtime_error);
}

}  // namespace
}  // namespace zelmora::plots
