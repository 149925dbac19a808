/*
 * These tests call the file dialog functions without opening a window: while a
 * KVXFileDialog::Recorder lives, it supplies the queued answer and keeps what the dialog was
 * asked. choose() makes one such choice, startOf() tells where the next dialog would start, and
 * rememberedPaths() reads back what was stored in between. The purpose number passed along decides
 * under which settings key a folder is remembered, if any. All of it rests on settings kept in a
 * temporary folder and emptied before every row.
 */
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/wjfiledialogs.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Folder and FolderSub both ask for a directory but call different overloads; only FolderSub
// passes a name along.
enum Dialog { Open, OpenMany, Save, Folder, FolderSub };

QStringList choose(Dialog dialog, int purpose, const QStringList &answer,
                   const QString &name = QString())
{
    // The recorder is not handed to the dialog functions; it only has to be alive when they are
    // called. A new one for each choice keeps answers from leaking into the next.
    KVXFileDialog::Recorder recorder;
    recorder.queueAnswer(answer);
    switch (dialog) {
    case Open:
        // The single result is wrapped in a list so that all kinds compare alike. A cancelled
        // single dialog therefore gives a list with one empty string, while OpenMany gives an
        // empty list.
        return { getOpenFileName(nullptr, "Öffnen", name, "*.wj2", nullptr, {}, purpose) };
    case OpenMany:
        return getOpenFileNames(nullptr, "Fotos", name, "*.jpg", nullptr, {}, purpose);
    case Save:
        return { getSaveFileName(nullptr, "Speichern", name, "*.wj2", nullptr, {}, purpose) };
    case Folder:
        return { getExistingDirectory(nullptr, "Ordner", QFileDialog::ShowDirsOnly, purpose) };
    case FolderSub:
        return { getExistingDirectory(nullptr, "Ordner", name, QFileDialog::ShowDirsOnly,
                                      purpose) };
    }
    return {};
}

// Where the next dialog of this purpose starts, as the dialog is told.
QString startOf(int purpose, const QString &name = QString())
{
    KVXFileDialog::Recorder recorder;
    // No answer is queued, and the tests count on such a call leaving the remembered folders
    // alone, as startFolder() asks for the same purpose repeatedly.
    getOpenFileName(nullptr, "Öffnen", name, QString(), nullptr, {}, purpose);
    // If no request was recorded, value(0) gives a default one, and the comparison in the test
    // fails instead of reading past the end.
    return recorder.requests().value(0).start;
}

QMap<QString, QString> rememberedPaths()
{
    // Read through a new settings object, and as a whole group, so that an entry under an
    // unexpected key shows up too.
    CWjSettings settings;
    settings.beginGroup("fileDialogPaths");
    QMap<QString, QString> paths;
    for (const QString &key : settings.childKeys())
        paths.insert(key, settings.value(key).toString());
    return paths;
}

} // namespace

// Lets the enum travel through addColumn and QFETCH. It has to stand outside the unnamed namespace
// and before the first use in a test table.
Q_DECLARE_METATYPE(Dialog)

class TstFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void remembersPerPurpose_data();
    void remembersPerPurpose();
    void startFolder();
    void nameRelativeToRememberedFolder_data();
    void nameRelativeToRememberedFolder();
    void cancelledDialogChangesNothing();
    void dialogIsToldItsKindAndOptions();

private:
    QTemporaryDir m_configDir;
};

void TstFileDialogs::initTestCase()
{
    QVERIFY(m_configDir.isValid());
    // setPath() affects only settings objects made afterwards, so it must run before the first
    // init(), which empties the store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir.path());
}

void TstFileDialogs::init()
{
    CWjSettings().clear();
}

void TstFileDialogs::remembersPerPurpose_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QString>("key"); // empty: nothing remembered
    QTest::addColumn<QString>("stored");

    // The folder of the chosen file is kept, not the file: "/Projekte/A/bericht.wj2" leaves
    // "/Projekte/A".
    QTest::newRow("open document")
        << Open << 1 << QStringList { "/Projekte/A/bericht.wj2" } << "DBOpenPath"
        << "/Projekte/A";
    QTest::newRow("save as") << Save << 2 << QStringList { "/Projekte/B/neu.wj2" } << "DBSavePath"
                             << "/Projekte/B";
    QTest::newRow("document field")
        << Open << 3 << QStringList { "/Pläne/p.pdf" } << "documentAddPath"
        << "/Pläne";
    QTest::newRow("company import")
        << Open << 4 << QStringList { "/Listen/firmen.csv" } << "importExportPath"
        << "/Listen";
    // The three files lie in three folders, so the row can tell that the first decides and not the
    // last.
    QTest::newRow("three photos: first one counts")
        << OpenMany << 5 << QStringList { "/Fotos/a/1.jpg", "/Fotos/b/2.jpg", "/Fotos/c/3.jpg" }
        << "imageAddPath"
        << "/Fotos/a";
    QTest::newRow("photo folder itself")
        << Folder << 6 << QStringList { "/Fotos/2010" } << "imageAddDirectoryPath"
        << "/Fotos/2010";
    // The same answer as in the row above, yet purpose 1 treats it like a file path and keeps what
    // stands before the last part: "/Fotos/2010" gives "/Fotos". Purpose 6 keeps the chosen folder
    // itself.
    QTest::newRow("folder with purpose 1: its parent")
        << Folder << 1 << QStringList { "/Fotos/2010" } << "DBOpenPath"
        << "/Fotos";
    QTest::newRow("master data export")
        << Save << 7 << QStringList { "/Export/stamm.wj2" } << "masterDataExportPath"
        << "/Export";
    QTest::newRow("sub-path folder dialog")
        << FolderSub << 6 << QStringList { "/Fotos/2011" } << "imageAddDirectoryPath"
        << "/Fotos/2011";
    // Purposes 0 and 8 lie on either side of the range 1 to 7 that has keys; a choice there must
    // store nothing.
    QTest::newRow("purpose 0") << Open << 0 << QStringList { "/Logo/l.png" } << ""
                               << "";
    QTest::newRow("purpose 8") << Save << 8 << QStringList { "/Skripte/s.js" } << ""
                               << "";
}

void TstFileDialogs::remembersPerPurpose()
{
    QFETCH(Dialog, dialog);
    QFETCH(int, purpose);
    QFETCH(QStringList, answer);
    QFETCH(QString, key);
    QFETCH(QString, stored);

    QCOMPARE(choose(dialog, purpose, answer), answer);
    const QMap<QString, QString> paths = rememberedPaths();
    if (key.isEmpty()) {
        QVERIFY(paths.isEmpty());
        return;
    }
    // The whole map is compared, so a choice that also wrote a second key would fail. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(paths, (QMap<QString, QString> { { key, stored } }));
    QCOMPARE(startOf(purpose), stored);
}

void TstFileDialogs::startFolder()
{
    // Nothing stored: the home folder for every purpose.
    QCOMPARE(startOf(1), QDir::homePath());
    QCOMPARE(startOf(0), QDir::homePath());

    // The general fallback for every purpose with nothing stored. The order is the purpose's own
    // folder, then this value, then the home folder.
    CWjSettings().setValue("currentDirectory", "/Arbeit");
    QCOMPARE(startOf(1), QStringLiteral("/Arbeit"));
    QCOMPARE(startOf(0), QStringLiteral("/Arbeit"));

    // A purpose without a key neither reads nor writes one.
    choose(Open, 1, { "/Projekte/A/bericht.wj2" });
    QCOMPARE(startOf(1), QStringLiteral("/Projekte/A"));
    QCOMPARE(startOf(8), QStringLiteral("/Arbeit"));
    // Purpose 2 has a key but no entry yet, so it falls back as purpose 8 does; the folder
    // remembered for purpose 1 is not shared.
    QCOMPARE(startOf(2), QStringLiteral("/Arbeit"));
    // A folder that no longer exists is still where the dialog starts.
    QVERIFY(!QDir("/Projekte/A").exists());
}

void TstFileDialogs::nameRelativeToRememberedFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::newRow("null name: the folder") << QString() << "/Projekte/A";
    QTest::newRow("empty name: the folder") << QString("") << "/Projekte/A";
    // A relative name is joined to the remembered folder, so the dialog starts on
    // "/Projekte/A/Kopie.wj2"; an absolute one replaces the folder altogether.
    QTest::newRow("relative name inside") << QString("Kopie.wj2") << "/Projekte/A/Kopie.wj2";
    QTest::newRow("absolute name unchanged") << QString("/Sonst/x.wj2") << "/Sonst/x.wj2";
}

void TstFileDialogs::nameRelativeToRememberedFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, start);
    choose(Open, 1, { "/Projekte/A/bericht.wj2" });
    QCOMPARE(startOf(1, name), start);

    // Choosing after an absolute start still remembers the choice's folder.
    choose(Save, 1, { "/Anderswo/neu.wj2" }, name);
    QCOMPARE(rememberedPaths().value("DBOpenPath"), QStringLiteral("/Anderswo"));
}

void TstFileDialogs::cancelledDialogChangesNothing()
{
    choose(Open, 1, { "/Projekte/A/bericht.wj2" });
    choose(OpenMany, 5, { "/Fotos/a/1.jpg" });
    // Two entries are stored first, so the last comparison catches an overwritten or emptied entry
    // as well as a new one for purpose 6.
    const QMap<QString, QString> before = rememberedPaths();
    QCOMPARE(choose(Open, 1, {}), QStringList { QString() });
    QCOMPARE(choose(OpenMany, 5, {}), QStringList());
    QCOMPARE(choose(Folder, 6, {}), QStringList { QString() });
    QCOMPARE(rememberedPaths(), before);
}

void TstFileDialogs::dialogIsToldItsKindAndOptions()
{
    KVXFileDialog::Recorder recorder;
    getExistingDirectory(nullptr, "Ordner wählen", QFileDialog::ShowDirsOnly, 6);
    getSaveFileName(nullptr, "Speichern unter", "neu.wj2", "Werkjournal (*.wj2)", nullptr, {}, 2);
    QCOMPARE(recorder.requests().size(), 2);
    const KVXFileDialog::Request folder = recorder.requests().at(0);
    QCOMPARE(folder.kind, KVXFileDialog::Kind::ExistingDirectory);
    QCOMPARE(folder.caption, QStringLiteral("Ordner wählen"));
    // Wrapped in the flags type because QCOMPARE needs both sides to have the same type.
    QCOMPARE(folder.options, QFileDialog::Options(QFileDialog::ShowDirsOnly));
    const KVXFileDialog::Request save = recorder.requests().at(1);
    QCOMPARE(save.kind, KVXFileDialog::Kind::SaveFileName);
    QCOMPARE(save.filter, QStringLiteral("Werkjournal (*.wj2)"));
    // init() has emptied the settings, so the relative name is resolved against the home folder.
    QCOMPARE(save.start, QDir::home().absoluteFilePath("neu.wj2"));
}

QTEST_MAIN(TstFileDialogs)
#include "tst_filedialogs.moc"
