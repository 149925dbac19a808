/*
 * Tests how the configuration singleton falls back to defaults, takes over stored values and
 * writes itself back when it is deleted, and how the settings wrapper underneath reports absent
 * and empty keys. The store is redirected into a temporary folder, and each test begins with it
 * empty and with no instance alive. Tests of stored values therefore fill the store before they
 * ask for the instance, and tests of the written result delete the instance before they look into
 * the store.
 */
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/wjhelpers.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsWithEmptyStore();
    void roundTripThroughStore();
    void storedMargins_data();
    void storedMargins();
    void rejectedFontTextKeepsDefault();
    void contentsFontCarriesSmallFooter();
    void settingsReadValue();
    // Without this the application, as the instance's parent, would delete it only after the test
    // object and its temporary folder are gone, and the write would come too late.
    void cleanupTestCase() { endConfig(); }

private:
    // Drops the instance the way program exit does (it writes on the way).
    static void endConfig() { delete CWjConfig::instance(); }
    // Removed with its contents when the test object is destroyed, so it has to outlive the last
    // write of the configuration.
    QTemporaryDir m_configDir;
};

void TstConfig::initTestCase()
{
    // Qt applies a path only to settings objects created after the call, so the redirection has to
    // come before the first init(), which already opens and clears the store.
    QVERIFY(m_configDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir.path());
}

void TstConfig::init()
{
    // Deleting comes first because it writes all keys; clearing before it would leave the previous
    // test's values in the store. With no instance alive, instance() makes one just to be deleted.
    endConfig();
    CWjSettings().clear();
}

void TstConfig::defaultsWithEmptyStore()
{
    CWjConfig *config = CWjConfig::instance();
    QCOMPARE(CWjConfig::instance(), config);
    // The parent makes the application delete the instance at exit, which is what triggers the
    // write there.
    QCOMPARE(config->parent(), QCoreApplication::instance());

    struct Expected
    {
        QFont font;
        int size;
        bool bold;
    };
    const QList<Expected> fonts = { { config->headerFont(), 10, true },
                                    { config->titleFont(), 17, true },
                                    { config->contentsFont(), 9, false },
                                    { config->footerFont(), 7, false },
                                    { config->smallFooterFont(), 5, false } };
    for (const Expected &e : fonts) {
        QCOMPARE(e.font.family(), QStringLiteral("Arial"));
        QCOMPARE(e.font.pointSize(), e.size);
        QCOMPARE(e.font.bold(), e.bold);
    }
    QCOMPARE(QList<int>({ config->leftMargin(), config->rightMargin(), config->topMargin(),
                          config->bottomMargin() }),
             QList<int>({ 20, 15, 10, 15 }));
    QCOMPARE(config->pdfDirectory(), userDocumentsFolder());
    QVERIFY(config->pdfDirectory() != QCoreApplication::applicationDirPath());
    QCOMPARE(config->logoDirectory(), QCoreApplication::applicationDirPath());
    QCOMPARE(config->defaultImageSize(), 1000);
    QCOMPARE(config->defaultSketchWidth(), 800);
    QCOMPARE(config->defaultSketchHeight(), 600);

    // Even an untouched configuration writes all its keys at exit.
    endConfig();
    CWjSettings settings;
    QStringList keys = settings.allKeys();
    keys.sort();
    // The sort puts "Überschriften" last, as Ü has a higher code than the ASCII letters. The image
    // and sketch sizes checked above are not among the written keys.
    QCOMPARE(keys,
             QStringList({ "Logo/logo directory", "Printout/Bottom Margin", "Printout/Fußzeile",
                           "Printout/Fußzeile klein", "Printout/Kopfzeile", "Printout/Left Margin",
                           "Printout/Normaltext", "Printout/PDF directory", "Printout/Right Margin",
                           "Printout/Top Margin", "Printout/Überschriften" }));
    QCOMPARE(settings.value("Printout/Top Margin").toInt(), 10);
}

void TstConfig::roundTripThroughStore()
{
    CWjConfig *config = CWjConfig::instance();
    // Each font and margin set here differs from its default, so a value that was not stored or
    // not read back cannot pass by accident.
    const QFont header(QStringLiteral("DejaVu Serif"), 12, QFont::Bold);
    const QFont title(QStringLiteral("DejaVu Sans"), 20, QFont::Normal, true);
    const QFont contents(QStringLiteral("Liberation Serif"), 11);
    const QFont footer(QStringLiteral("Liberation Mono"), 6);
    config->setHeaderFont(header);
    config->setTitleFont(title);
    config->setContentsFont(contents);
    config->setFooterFont(footer);
    config->setLeftMargin(25);
    config->setRightMargin(12);
    config->setTopMargin(8);
    config->setBottomMargin(30);
    config->setPdfDirectory(QStringLiteral("/tmp/Ausgabe"));
    config->setLogoDirectory(QStringLiteral("/tmp/Logos"));
    // Read only after setContentsFont(), which also changes this font; the test sets no small
    // footer font directly.
    const QFont smallFooter = config->smallFooterFont();
    endConfig();

    {
        CWjSettings settings;
        QCOMPARE(settings.value("Printout/Kopfzeile").toString(), header.toString());
        QCOMPARE(settings.value("Printout/Überschriften").toString(), title.toString());
        QCOMPARE(settings.value("Printout/Normaltext").toString(), contents.toString());
        QCOMPARE(settings.value("Printout/Fußzeile").toString(), footer.toString());
        QCOMPARE(settings.value("Printout/Fußzeile klein").toString(), smallFooter.toString());
        QCOMPARE(settings.value("Printout/Left Margin").toString(), QStringLiteral("25"));
        QCOMPARE(settings.value("Logo/logo directory").toString(), QStringLiteral("/tmp/Logos"));
    }

    config = CWjConfig::instance();
    QCOMPARE(config->headerFont(), header);
    QCOMPARE(config->titleFont(), title);
    QCOMPARE(config->contentsFont(), contents);
    QCOMPARE(config->footerFont(), footer);
    QCOMPARE(config->smallFooterFont(), smallFooter);
    QCOMPARE(QList<int>({ config->leftMargin(), config->rightMargin(), config->topMargin(),
                          config->bottomMargin() }),
             QList<int>({ 25, 12, 8, 30 }));
    QCOMPARE(config->pdfDirectory(), QStringLiteral("/tmp/Ausgabe"));
    QCOMPARE(config->logoDirectory(), QStringLiteral("/tmp/Logos"));
}

void TstConfig::storedMargins_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: key absent
    QTest::addColumn<int>("expected");
    QTest::newRow("absent gives default") << QVariant() << 10;
    QTest::newRow("number") << QVariant(4) << 4;
    QTest::newRow("number as text") << QVariant(QStringLiteral("17")) << 17;
    // As the margins' dialog reads them: no number is the default, never 0,
    // and a margin outside 0 to 70 the nearer bound.
    QTest::newRow("no number gives the default") << QVariant(QStringLiteral("oben")) << 10;
    // An empty text is a valid variant, so this row does store a key, unlike the first row.
    QTest::newRow("empty gives the default") << QVariant(QString("")) << 10;
    QTest::newRow("below the range") << QVariant(QStringLiteral("-5")) << 0;
    // The number does not fit into a 32-bit int, so a plain toInt() would fail and look like no
    // number; the expected 70 needs it recognised as too large.
    QTest::newRow("above the range") << QVariant(QStringLiteral("99999999999")) << 70;
}

void TstConfig::storedMargins()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    // init() also runs before each data row, so the instance below is new and meets only this
    // row's value.
    if (stored.isValid())
        CWjSettings().setValue("Printout/Top Margin", stored);
    QCOMPARE(CWjConfig::instance()->topMargin(), expected);
    // A bad top margin must not disturb its neighbour, which keeps its default.
    QCOMPARE(CWjConfig::instance()->leftMargin(), 20);
}

void TstConfig::rejectedFontTextKeepsDefault()
{
    // Four fields are fewer than QFont::toString() writes, so this is no complete font
    // description; the empty text below is the other rejected form.
    CWjSettings().setValue("Printout/Normaltext", QStringLiteral("Arial,1,2,3"));
    CWjSettings().setValue("Printout/Kopfzeile", QStringLiteral(""));
    CWjConfig *config = CWjConfig::instance();
    QCOMPARE(config->contentsFont().toString(), config->defaultContentsFont().toString());
    QCOMPARE(config->headerFont().toString(), config->defaultHeaderFont().toString());
}

void TstConfig::contentsFontCarriesSmallFooter()
{
    CWjConfig *config = CWjConfig::instance();
    QFont times(QStringLiteral("Times New Roman"), 12);
    times.setItalic(true);
    config->setContentsFont(times);
    QCOMPARE(config->contentsFont(), times);
    // The small footer takes over family and italics from the contents font but keeps its own
    // size: 5, not 12.
    QCOMPARE(config->smallFooterFont().family(), QStringLiteral("Times New Roman"));
    QVERIFY(config->smallFooterFont().italic());
    QCOMPARE(config->smallFooterFont().pointSize(), 5);

    config->setTitleFont(times);
    // The default stays at 17 points although the title font in use is now 12.
    QCOMPARE(config->defaultTitleFont().pointSize(), 17);
    QCOMPARE(config->titleFont(), times);
}

void TstConfig::settingsReadValue()
{
    CWjSettings settings;
    QVariant value(42);
    QVERIFY(!settings.readValue("nirgends/schluessel", value));
    // A failed read also resets the caller's variable, so the 42 does not survive.
    QVERIFY(!value.isValid());

    QVERIFY(settings.writeValue("leer/wert", QString("")));
    // Set again so that a read leaving the variable untouched would show up as 42 instead of the
    // empty text.
    value = 42;
    QVERIFY(settings.readValue("leer/wert", value));
    QVERIFY(value.isValid());
    QCOMPARE(value.toString(), QString());

    QVERIFY(settings.writeValue("file/NumberOfBackups", 4));
    settings.sync();
    // A second settings object does the reading, so the value has to come from the shared store.
    QVERIFY(CWjSettings().readValue("file/NumberOfBackups", value));
    QCOMPARE(value.toInt(), 4);
}

QTEST_MAIN(TstConfig)
#include "tst_config.moc"
