/*
 * Checks FrameWithin, which fits a window frame into a screen's available area. Each data row
 * gives a frame, an area and the expected result, and one test body compares the call's result
 * with it. The rows cover frames kept as they are, frames shifted back from an edge, frames cut to
 * the area's size, and areas narrowed by a panel at the top or left.
 */
#include "ui/app/screen_placement.h"

#include <QTest>

namespace zelmora {

class ScreenPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  // A 1280 × 1024 screen at 200 % is 640 × 512 device-independent pixels; a panel may take the
  // area's top or left edge.
  void frameWithin_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QRect screen(0, 0, 640, 512);
    QTest::newRow("fits, kept") << QRect(10, 0, 189, 525 - 40) << screen << QRect(10, 0, 189, 485);
    QTest::newRow("one pixel left of the edge, moved on")
        << QRect(-1, 1, 603, 400) << screen << QRect(0, 1, 603, 400);
    // 607 + 189 = 796 passes 640, so x becomes 640 - 189 = 451 and the size is kept.
    QTest::newRow("past the right edge, moved left")
        << QRect(607, 0, 189, 400) << screen << QRect(451, 0, 189, 400);
    QTest::newRow("exactly at the right edge, kept")
        << QRect(451, 0, 189, 400) << screen << QRect(451, 0, 189, 400);
    QTest::newRow("too high, cut and moved up")
        << QRect(607, 0, 189, 575) << screen << QRect(451, 0, 189, 512);
    QTest::newRow("past the bottom, moved up")
        << QRect(0, 300, 100, 300) << screen << QRect(0, 212, 100, 300);
    QTest::newRow("wider than the area, cut at its left edge")
        << QRect(-1, 1, 700, 300) << screen << QRect(0, 1, 640, 300);
    // The frame's 600 is taller than the 482 left below the panel, so its height is cut to 482 and
    // y moves to 30.
    QTest::newRow("under a panel at the top: moved below it")
        << QRect(0, 0, 100, 600) << QRect(0, 30, 640, 482) << QRect(0, 30, 100, 482);
    QTest::newRow("a panel on the left")
        << QRect(-1, 1, 603, 400) << QRect(40, 0, 600, 512) << QRect(40, 1, 600, 400);
    QTest::newRow("past the right edge beside a panel on the left")
        << QRect(607, 0, 189, 400) << QRect(40, 0, 600, 512) << QRect(451, 0, 189, 400);
  }
  void frameWithin() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(FrameWithin(frame, available), fitted);
  }
};

}  // namespace zelmora

QTEST_MAIN(zelmora::ScreenPlacementTest)
#include "screen_placement_test.moc"
