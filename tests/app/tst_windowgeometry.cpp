// The main window's stored geometry at the start: one that reads whole and
// fits the screen places the window; a damaged one, or one that does not fit
// the screen, starts the window as a first start does (most of the screen,
// room for the report editor's labels), not at Qt's bare size hint.
#include "core/wjconstants.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/runprogram.h"
#include "tests/common/testmain.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QtTest>

namespace {

// A geometry as QWidget::saveGeometry() writes it (version 3) for a window
// whose inner geometry is normal, on a screen that wide.
QByteArray geometryOf(const QRect &normal, int screenWidth)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0)
           << normal.marginsAdded(QMargins(4, 28, 4, 4)) << normal << qint32(0) << quint8(0)
           << quint8(0) << qint32(screenWidth) << normal;
    return bytes;
}

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Starts the program with the stored geometry (none when null) and gives the
// main window's geometry once it is up.
QRect startWith(const QByteArray &stored)
{
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("language"), 42);
    if (!stored.isNull())
        settings.setValue(QStringLiteral("MainWindow/geometry"), stored);
    settings.sync();
    QRect shown;
    const int result = KvxTest::runProgram([&] { shown = KvxTest::shownMainWindow()->geometry(); });
    if (result != 0)
        return QRect();
    return shown;
}

} // namespace

class TstWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedGeometry_data();
    void storedGeometry();

private:
    QRect m_firstStart;
};

void TstWindowGeometry::initTestCase()
{
    m_firstStart = startWith(QByteArray());
    QVERIFY(m_firstStart.isValid());
}

void TstWindowGeometry::storedGeometry_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QRect>("expected");

    const QRect screen = area();
    const int width = screen.width();
    // Somewhere else than a first start puts it, still whole on the screen
    // (a small screen: the window is as small as its layout allows).
    const QRect placed(QPoint(screen.left() + 10, screen.top() + 40), m_firstStart.size());
    QTest::newRow("fits: kept") << geometryOf(placed, width) << placed;

    const QByteArray whole = geometryOf(placed, width);
    QTest::newRow("cut after its header") << whole.left(12) << m_firstStart;
    QTest::newRow("cut inside the window's rectangle") << whole.left(30) << m_firstStart;
    QTest::newRow("no size") << geometryOf(QRect(), width) << m_firstStart;
    QTest::newRow("not a geometry") << QByteArray("x") << m_firstStart;
    QTest::newRow("wider than the screen")
        << geometryOf(QRect(screen.left(), screen.top() + 30, width + 300, placed.height()), width)
        << m_firstStart;
    QTest::newRow("taller than the screen") << geometryOf(
        QRect(screen.left(), screen.top() + 30, placed.width(), screen.height() + 200), width)
                                            << m_firstStart;
    QTest::newRow("beside the screen")
        << geometryOf(placed.translated(screen.width() + 500, 0), width) << m_firstStart;
    QTest::newRow("above the screen")
        << geometryOf(placed.translated(0, -placed.bottom() - 100), width) << m_firstStart;
}

void TstWindowGeometry::storedGeometry()
{
    QFETCH(QByteArray, stored);
    QFETCH(QRect, expected);
    // A kept geometry must differ from a first start's, or the case shows
    // nothing.
    QVERIFY(QTest::currentDataTag() != QByteArray("fits: kept") || expected != m_firstStart);
    QCOMPARE(startWith(stored), expected);
}

KVX_TEST_MAIN(TstWindowGeometry, KvxTest::DocumentApp)

#include "tst_windowgeometry.moc"
