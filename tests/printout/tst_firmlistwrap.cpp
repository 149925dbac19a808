// The company list breaks a name into lines that fit its column. A name of
// many thousand characters without a blank (pasted or imported) is broken
// anywhere, in time that grows with its length, and loses no character.
#include "printout/cwjprintfirmlist.h"
#include "tests/common/cputime.h"
#include "tests/common/testmain.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

class TstFirmListWrap : public QObject
{
    Q_OBJECT

private slots:
    void linesFitAndKeepEveryCharacter_data();
    void linesFitAndKeepEveryCharacter();
    void longWordTakesTimeByItsLength();

private:
    // The faster of two wraps of a word of `length` characters, in ms.
    qint64 wrapTime(int length);
};

void TstFirmListWrap::linesFitAndKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << QStringLiteral("Meier Bau GmbH und Söhne Hoch- und Tiefbau");
    QTest::newRow("one word of 300") << QString(300, QLatin1Char('F'));
    QTest::newRow("one word of 5000 between words")
        << QStringLiteral("Firma ") + QString(5000, QLatin1Char('x')) + QStringLiteral(" GmbH");
}

void TstFirmListWrap::linesFitAndKeepEveryCharacter()
{
    QFETCH(QString, text);
    QImage device(800, 600, QImage::Format_RGB32);
    QPainter painter(&device);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const int width = 200;
    const QStringList lines = CWjPrintFirmList::wrapped_lines(&painter, text, width);
    QString joined;
    for (const QString &line : lines) {
        QVERIFY(!line.contains(QChar(0x200B)));
        QVERIFY2(painter.fontMetrics().horizontalAdvance(line) <= width, qPrintable(line));
        joined += line;
    }
    QString expected = text;
    expected.remove(QLatin1Char(' '));
    QCOMPARE(joined.remove(QLatin1Char(' ')), expected);
}

qint64 TstFirmListWrap::wrapTime(int length)
{
    QImage device(800, 600, QImage::Format_RGB32);
    QPainter painter(&device);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString word(length, QLatin1Char('F'));
    qint64 best = -1;
    for (int run = 0; run < 2; ++run) {
        // Processor time: a busy machine stretches the clock, not the work.
        const KvxTest::CpuTimer clock;
        const QStringList lines = CWjPrintFirmList::wrapped_lines(&painter, word, 300);
        const qint64 elapsed = clock.elapsed();
        if (lines.join(QString()) != word)
            return -1;
        best = best < 0 ? elapsed : qMin(best, elapsed);
    }
    return best;
}

// Four times the characters may take about four times as long; eight times
// is far from the sixteen that measuring the word to its end for every line
// took (a name of 400,000 characters kept the list printing for 20 s).
void TstFirmListWrap::longWordTakesTimeByItsLength()
{
    const qint64 small = wrapTime(25000);
    const qint64 large = wrapTime(100000);
    QVERIFY(small >= 0 && large >= 0);
    QVERIFY2(large < 8 * small + 100,
             qPrintable(QStringLiteral("25,000: %1 ms, 100,000: %2 ms").arg(small).arg(large)));
}

KVX_TEST_MAIN(TstFirmListWrap, KvxTest::PrintApp)
#include "tst_firmlistwrap.moc"
