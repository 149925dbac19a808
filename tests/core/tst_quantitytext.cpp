// The one form of a stored quantity, read the way the store hands it over:
// a double, a whole number or a text typed into the column.
#include "core/kvxquantitytext.h"

#include <QtTest>

#include <limits>

// Table-driven: each row pairs a value as the store may return it with the exact text expected,
// and the one test body runs once per row.
class TstQuantityText : public QObject
{
    Q_OBJECT

private slots:
    void storedValues_data();
    void storedValues();
};

void TstQuantityText::storedValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing") << QVariant() << QString();
    QTest::newRow("null double") << QVariant(QVariant::Double) << QString();
    QTest::newRow("zero") << QVariant(0.0) << QStringLiteral("0");
    QTest::newRow("a million") << QVariant(1000000.0) << QStringLiteral("1.000.000");
    QTest::newRow("a million as a whole number")
        << QVariant(qlonglong(1000000)) << QStringLiteral("1.000.000");
    // 2^53 + 1: a detour through double would end in 992 instead of 993, so whole numbers must
    // keep their integer type.
    QTest::newRow("a whole number a double cannot hold")
        << QVariant(qlonglong(9007199254740993)) << QStringLiteral("9.007.199.254.740.993");
    QTest::newRow("a thousand and a half") << QVariant(1000.5) << QStringLiteral("1.000,50");
    // 0.125 is exact in binary, a true tie: it goes away from zero to 0,13, where half-to-even
    // would give 0,12.
    QTest::newRow("rounded to two decimals") << QVariant(0.125) << QStringLiteral("0,13");
    QTest::newRow("negative") << QVariant(-3.0) << QStringLiteral("-3");
    QTest::newRow("largest exact whole")
        << QVariant(9007199254740991.0) << QStringLiteral("9.007.199.254.740.991");
    // Two decimals would turn this into 0,00, so a small amount keeps its digits instead of
    // looking like nothing.
    QTest::newRow("a thousandth") << QVariant(0.001) << QStringLiteral("0,001");
    QTest::newRow("a ten-millionth") << QVariant(1e-7) << QStringLiteral("0,0000001");
    QTest::newRow("a negative ten-millionth") << QVariant(-1e-7) << QStringLiteral("-0,0000001");
    QTest::newRow("tiny") << QVariant(1e-300) << QStringLiteral("1e-300");
    QTest::newRow("smallest double")
        << QVariant(std::numeric_limits<double>::denorm_min()) << QStringLiteral("5e-324");
    QTest::newRow("2^53") << QVariant(9007199254740992.0)
                          << QStringLiteral("9.007.199.254.740.992");
    QTest::newRow("-2^53") << QVariant(-9007199254740992.0)
                           << QStringLiteral("-9.007.199.254.740.992");
    // The next double after 2^53. Above that limit doubles skip whole numbers, so the grouped form
    // ends and the exponent form begins.
    QTest::newRow("beyond 2^53") << QVariant(9007199254740994.0)
                                 << QStringLiteral("9,007199254740994e+15");
    QTest::newRow("1e300") << QVariant(1e300) << QStringLiteral("1e+300");
    QTest::newRow("largest double") << QVariant(std::numeric_limits<double>::max())
                                    << QStringLiteral("1,7976931348623157e+308");
    QTest::newRow("text with a unit")
        << QVariant(QStringLiteral("2 Paletten")) << QStringLiteral("2 Paletten");
    QTest::newRow("German decimal typed as text")
        << QVariant(QStringLiteral("1,5")) << QStringLiteral("1,5");
    // Stays as typed: read as a German number it would be 1, read with a group comma 1000.
    QTest::newRow("text with a group separator")
        << QVariant(QStringLiteral("1,000")) << QStringLiteral("1,000");
    // Blanks around the digits don't stop the text from being read as a number and grouped.
    QTest::newRow("text in the store's number form")
        << QVariant(QStringLiteral(" 1000000 ")) << QStringLiteral("1.000.000");
    QTest::newRow("text of a huge number")
        << QVariant(QStringLiteral("1e300")) << QStringLiteral("1e+300");
    QTest::newRow("blank text") << QVariant(QStringLiteral("  ")) << QString();
}

void TstQuantityText::storedValues()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // The locale is fixed, so the expected separators don't depend on the machine's settings.
    const QString text = kvxQuantityText(stored, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(text, shown);
    // Fixed notation would give 1e300 some 301 digits. The longest text expected here, the largest
    // double, has 23 characters.
    QVERIFY(text.size() < 30);
}

QTEST_GUILESS_MAIN(TstQuantityText)
#include "tst_quantitytext.moc"
