// The pictures compiled in from resources/: every button glyph, the Set Communication box
// toggles and both logos come out drawn, each its own picture, at the size asked for. A
// misspelt or missing SVG file would leave a blank square instead.
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "gui/look.h"
#include "gui/par_gen_window.h"
#include "gui/support/fakes.h"
#include "gui/window_set.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;

namespace {

// The share of the picture's pixels that are not fully transparent.
double drawn_share(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  qint64 drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      drawn += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
  }
  return double(drawn) / (double(image.width()) * image.height());
}

// White, nearly white pixels in `area` of the picture (the logos' lettering).
int white_pixels(const QPixmap& pixmap, const QRect& area) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int white = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      white += qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230 ? 1 : 0;
    }
  }
  return white;
}

}  // namespace

class LookTest : public QObject {
  Q_OBJECT

 private slots:
  void everyGlyphIsItsOwnPicture() {
    QSet<QByteArray> seen;
    for (int g = 0; g <= static_cast<int>(Glyph::Frames); ++g) {
      const QIcon icon = glyph_icon(static_cast<Glyph>(g), 30);
      for (const qreal scale : {1.0, 2.0}) {
        const QPixmap pixmap = icon.pixmap(QSize(30, 30), scale);
        QCOMPARE(pixmap.size(), QSize(30, 30) * scale);
        const double share = drawn_share(pixmap);
        QVERIFY2(share > 0.05 && share < 0.9, qPrintable(QStringLiteral("glyph %1").arg(g)));
      }
      const QImage image = icon.pixmap(QSize(16, 16)).toImage();
      seen.insert(
          QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(seen.size(), static_cast<int>(Glyph::Frames) + 1);
  }

  void logosFillTheirPlace_data() {
    QTest::addColumn<bool>("maker");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("lettered_right");
    QTest::newRow("maker's logo in the About window") << true << QSize(81, 81) << false;
    QTest::newRow("maker's logo larger") << true << QSize(162, 162) << false;
    QTest::newRow("brand logo with its name, main window") << false << QSize(200, 56) << true;
    QTest::newRow("brand ring alone, About window") << false << QSize(81, 81) << false;
  }

  void logosFillTheirPlace() {
    QFETCH(bool, maker);
    QFETCH(QSize, size);
    QFETCH(bool, lettered_right);
    const QPixmap logo =
        maker ? maker_logo(size.width(), size.height()) : brand_logo(size.width(), size.height());
    QCOMPARE(logo.size(), size);
    const QImage image = logo.toImage().convertToFormat(QImage::Format_ARGB32);
    // Rounded corners on a transparent ground; the middle of the left part is drawn.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size.height() / 2, size.height() / 2)), 255);
    QVERIFY(drawn_share(logo) > 0.8);
    // The maker's "A" and name in white; the brand's name in white on the right of the wide
    // form only.
    const QRect right(size.width() * 3 / 4, size.height() / 4, size.width() / 5, size.height() / 2);
    if (maker) {
      QVERIFY(white_pixels(logo, QRect(QPoint(0, 0), size)) > size.width());
    } else {
      QCOMPARE(white_pixels(logo, right) > 10, lettered_right);
    }
  }

  void boxTogglesAreDrawn() {
    TestShell shell;
    shell.start();
    const TFParGen* window = shell.windows->FParGen;
    const QImage collapse = window->Btn_KNX_Collapse->icon().pixmap(QSize(11, 11)).toImage();
    const QImage expand = window->Btn_KNX_Expande->icon().pixmap(QSize(11, 11)).toImage();
    QCOMPARE(collapse.size(), QSize(11, 11));
    QVERIFY(drawn_share(QPixmap::fromImage(collapse)) > 0.8);
    QVERIFY(drawn_share(QPixmap::fromImage(expand)) > 0.8);
    QVERIFY(collapse != expand);
  }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
