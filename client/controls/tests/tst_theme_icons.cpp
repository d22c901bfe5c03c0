// Every text and icon colour of the theme against the surfaces it is drawn on: the pairs are data, the
// contrast ratio (WCAG 2) is computed. And the icon set: each listed icon is packed, drawn and tinted.
#include "controls/IconProvider.h"

#include <QColor>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <cmath>
#include <memory>

using murmela::controls::IconProvider;

namespace {

// Undoes the sRGB curve for one channel in the range 0 to 1: the darkest values are scaled
// linearly, the rest go through the power curve. A channel of 0.5 comes out as about 0.214.
double channel(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so white gives 1 and black 0. Alpha is not read: a translucent
// colour has to go through over() first.
double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours does not matter. The 0.05 keeps the divisor above zero: black and
// white give 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent colour as it shows over an opaque one.
QColor over(const QColor& top, const QColor& below) {
  // The alpha of the lower colour is ignored and the result is opaque. White at alpha 0.5 over
  // black gives 0.5 in each channel.
  const double a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                          top.greenF() * a + below.greenF() * (1 - a),
                          top.blueF() * a + below.blueF() * (1 - a));
}

constexpr double body = 4.5;  // text below 18 pt (24 px), or 14 pt bold
constexpr double large = 3.0; // large text, icons and the marks that carry meaning

const QStringList surfaces = {"surface",     "surfaceLow",     "surfacePanel",
                              "surfaceHigh", "surfaceHighest", "surfaceBright"};

} // namespace

class ThemeIcons : public QObject {
  Q_OBJECT

  QQmlEngine m_engine;
  // Declared after the engine, so it is destroyed before the engine that created it.
  std::unique_ptr<QObject> m_holder;
  QObject* m_theme = nullptr;

  QColor token(const QString& name) {
    const QVariant value = m_theme->property(qPrintable(name));
    // An unknown property name yields an invalid QVariant. Without the abort it would turn into an
    // invalid QColor, which reads as black and could pass on a light surface.
    if (!value.isValid())
      qFatal("no theme token %s", qPrintable(name));
    return value.value<QColor>();
  }

private Q_SLOTS:
  void initTestCase() {
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&m_engine);
    // The small wrapper object only carries the Theme singleton out to C++ through a property.
    component.setData("import QtQuick\nimport Murmela.Controls\nQtObject { property var theme: Theme }",
                      QUrl());
    m_holder.reset(component.create());
    QVERIFY2(m_holder, qPrintable(component.errorString()));
    m_theme = m_holder->property("theme").value<QObject*>(); // the engine's singleton
    QVERIFY(m_theme);
  }

  // Qt Test runs contrast() once for each row added here. The column names and types have to match
  // its QFETCH lines.
  void contrast_data() {
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("base"); // what a translucent background lies on
    QTest::addColumn<double>("level");
    // The base stays empty, so these rows require opaque surfaces. Eight text tokens on six
    // surfaces make 48 rows.
    auto onEverySurface = [](const QString& fg, double level) {
      for (const QString& bg : surfaces)
        QTest::addRow("%s on %s", qPrintable(fg), qPrintable(bg)) << fg << bg << QString() << level;
    };
    for (const char* text :
         {"text", "muted", "mutedStrong", "primary", "danger", "link", "linkHover", "mention"})
      onEverySurface(QString::fromLatin1(text), body);
    for (const char* mark : {"primaryStrong", "success", "warning", "focus", "controlLine", "statusOnline",
                             "statusIdle", "statusDnd", "statusOffline", "speaking", "roleDefault"})
      onEverySurface(QString::fromLatin1(mark), large);
    // An empty base declares the background opaque. Where the base is "text", the scrim is checked
    // over the foreground's own colour, which pulls the mixed background towards the text.
    const QList<std::tuple<const char*, const char*, const char*, double>> pairs = {
        {"textOnPrimary", "primary", "", body},
        {"textOnPrimary", "primaryHover", "", body},
        {"textOnPrimary", "primaryPressed", "", body},
        {"textOnDanger", "danger", "", body},
        {"textOnDanger", "dangerHover", "", body},
        {"textOnDanger", "dangerPressed", "", body},
        {"textOnAccent", "primaryStrong", "", body},
        {"textOnAlert", "alert", "", body},
        {"text", "secondaryStrong", "", body},
        {"primary", "secondaryStrong", "", body},
        {"mention", "mentionSurface", "", body},
        {"broadcast", "broadcastSurface", "", body},
        {"link", "highlightSurface", "", body},
        {"text", "mentionSurface", "", body},
        {"text", "highlightSurface", "", body},
        {"text", "textSelection", "", body},
        {"text", "tooltip", "", body},
        {"text", "selection", "surfacePanel", body},
        {"text", "hover", "surfaceHighest", body},
        {"text", "pressed", "surfaceHighest", body},
        {"danger", "dangerSurface", "surfaceHighest", body},
        {"text", "scrimStrong", "text", body},
        {"text", "fillDisabled", "", body},
        {"textDisabled", "fillDisabled", "", large},
        {"textDisabled", "surfaceLow", "", large},
    };
    for (const auto& [fg, bg, base, level] : pairs)
      QTest::addRow("%s on %s", fg, bg)
          << QString::fromLatin1(fg) << QString::fromLatin1(bg) << QString::fromLatin1(base) << level;
  }

  void contrast() {
    QFETCH(QString, foreground);
    QFETCH(QString, background);
    QFETCH(QString, base);
    QFETCH(double, level);
    QColor bg = token(background);
    // Only the background is flattened. The contrast is then taken against the mixed colour, for
    // instance "hover" as it shows on "surfaceHighest".
    if (bg.alpha() < 255) {
      QVERIFY2(!base.isEmpty(), "a translucent background needs the surface it lies on");
      bg = over(bg, token(base));
    }
    const double ratio = contrastRatio(token(foreground), bg);
    // The unrounded ratio decides, so 4.496 fails against 4.5 although the message prints it as
    // 4.50.
    QVERIFY2(ratio >= level, qPrintable(QStringLiteral("%1 on %2: %3:1, needs %4:1")
                                            .arg(foreground, background)
                                            .arg(ratio, 0, 'f', 2)
                                            .arg(level)));
  }

  // The ratio itself, on the pairs the guidelines quote.
  void contrastFormula() {
    // Scaling by 100 compares two decimals. The two greys lie on either side of the body limit:
    // 4.54 passes it, 4.48 does not.
    QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(qRound(contrastRatio(QColor("#767676"), Qt::white) * 100), 454);
    QCOMPARE(qRound(contrastRatio(QColor("#777777"), Qt::white) * 100), 448);
  }

  void everyListedIconIsPackedAndTinted() {
    QFile list(QStringLiteral(MURMELA_ICON_LIST));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    int count = 0;
    while (!list.atEnd()) {
      const QString name = QString::fromUtf8(list.readLine()).trimmed();
      // Blank lines and lines starting with # are not icon names and do not count.
      if (name.isEmpty() || name.startsWith(u'#'))
        continue;
      ++count;
      const QImage image = IconProvider::render(name, QColor("#adc6ff"), QSize(36, 36));
      QVERIFY2(!image.isNull(), qPrintable(name));
      QCOMPARE(image.size(), QSize(36, 36));
      int drawn = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor pixel = image.pixelColor(x, y);
          // Only fully opaque pixels have to match the tint exactly. Partly covered edge pixels
          // are passed over, since rounding in premultiplied storage can shift their channels.
          if (pixel.alpha() == 255) {
            ++drawn;
            QCOMPARE(pixel.name(), QStringLiteral("#adc6ff"));
          }
        }
      }
      QVERIFY2(drawn > 0, qPrintable(name + " draws nothing"));
    }
    // Keeps an empty or cut-off list from passing merely because the loop had nothing to check.
    QVERIFY(count > 20);
  }

  void unknownAndUnsafeNamesDrawNothing() {
    for (const char* name : {"no-such-icon", "../icons/x", "X", ""})
      QVERIFY2(IconProvider::render(QString::fromLatin1(name), Qt::white, QSize(16, 16)).isNull(), name);
  }

  void requestsCarryTheColourAndSize() {
    IconProvider provider;
    QSize size;
    // The id is the icon name, a slash and the colour as AARRGGBB, here red at alpha 0x80. The
    // height of 0 is expected to follow the width, giving 20 by 20.
    const QImage image = provider.requestImage(QStringLiteral("x/80ff0000"), &size, QSize(20, 0));
    QCOMPARE(size, QSize(20, 20));
    QColor seen;
    // The break leaves only the inner loop; the isValid() test ends the outer one after the first
    // visible pixel.
    for (int y = 0; y < image.height() && !seen.isValid(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() > 0) {
          seen = image.pixelColor(x, y);
          break;
        }
    QVERIFY(seen.isValid());
    QCOMPARE(seen.red(), 255);
    // Coverage can only lower the tint's alpha of 128; the extra 1 allows for rounding.
    QVERIFY(seen.alpha() <= 0x80 + 1);
  }
};

QTEST_MAIN(ThemeIcons)
#include "tst_theme_icons.moc"
