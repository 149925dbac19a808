// The one writer of whole files under names the user chose: a link at the
// name is replaced, never written through (dangling or not); the rights of
// a replaced file are kept, a new file gets the umask's; the part file is
// private, named as the program's own, gone when the write is dropped, and
// left by a killed run for the sweep. And a rule over the sources: no write
// to a chosen name goes past it.
#include "platform/kvxfileplacing.h"
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sourcetexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

struct stat lstatOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// The names in the folder other than the ones given.
QStringList othersIn(const QString &folder, const QStringList &known)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    for (const QString &name : known)
        names.removeAll(name);
    return names;
}

// --- the rule over the sources ---------------------------------------------

QString codeOnly(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && line.midRef(i, 2) == QLatin1String("//")) {
            return line.left(i);
        }
    }
    return line;
}

// The lines of the sources that write a whole file under a name past the
// one writer: a QSaveFile or a QFile opened for writing (both write through
// a link at the name), a picture saved or an image writer given a name, a
// PDF writer or printer given a name that is not the writer's part file,
// and a rename over a name outside the placing and the document's own
// store; and a umask set anywhere but where start-up reads it. The
// exemptions that let no line pass go to `stale`.
QStringList chosenNameOffenders(const QMap<QString, QStringList> &sources,
                                QStringList *stale = nullptr)
{
    const QRegularExpression saveFile(QStringLiteral("\\bQSaveFile\\b"));
    // An open for writing, however its mode is spelled or handed in; a
    // buffer in memory and a descriptor have no name to write through.
    const QRegularExpression openedForWriting(
        QStringLiteral("\\bopen\\s*\\([^)]*\\b(WriteOnly|ReadWrite|Append|Truncate)\\b"
                       "|\\bopen\\s*\\(\\s*\\w*([mM]ode|[fF]lags)\\w*\\s*[),]"));
    const QRegularExpression noName(
        QStringLiteral("\\bbuffer\\.open\\s*\\(|\\bopen\\s*\\(\\s*\\w*[fF]d\\s*,"));
    // A picture saved under a name: QImage's and QPixmap's save() with a file
    // name, whatever the picture's name; the document's own save is its
    // store's, and a save of a flag or a painter's state names no file.
    const QRegularExpression pictureSaved(QStringLiteral(
        "(?:(\\w+)\\s*(?:\\(\\s*\\))?|\\))\\s*(\\.|->)\\s*save\\s*\\(\\s*([^)\\s][^)]*)?\\)?"));
    const QRegularExpression documentOrFlag(QStringLiteral("^(m_)?[dD]ocument$|^(true|false)$"));
    const QRegularExpression imageWriter(QStringLiteral(
        "\\bQImageWriter\\s+\\w+\\s*[({]\\s*[^&)}\\s]|\\bQImageWriter\\s*[({]\\s*[^&)}\\s]"));
    const QRegularExpression byName(QStringLiteral(
        "(\\bQPdfWriter\\s+\\w+\\s*\\(|\\bsetOutputFileName\\s*\\(|\\bnewPdfPrinter\\s*\\()"
        "\\s*([^;]*)"));
    const QRegularExpression replace(QStringLiteral("\\bKVXFilePlacing::replace\\s*\\("));
    // The umask is read by setting it: once, at start-up, by the placing.
    const QRegularExpression umask(QStringLiteral("(^|[^\\w])(::)?umask\\s*\\("));
    const QRegularExpression partOrNone(
        QStringLiteral("^(\\w+(\\.|->))?partPath\\(\\)\\)|^QString\\(\\)\\)|^\\)"));
    KvxTest::LineExemptions exemptions({
        // The program's private temporary folder, which nobody else can
        // reach: its own files, the copy a settings file is checked in, the
        // pages of a preview.
        { QStringLiteral("core/kvxtempdir.cpp"),
          QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {") },
        { QStringLiteral("core/kvxsettingsstore.cpp"),
          QStringLiteral("if (target.open(QIODevice::WriteOnly) && target.write(file.readAll()) "
                         ">= 0") },
        // Preview pages, in the same folder.
        { QStringLiteral("printout/cwjprintout.cpp"), QStringLiteral("if (!sheet.save(path))") },
        { QStringLiteral("script/kvxscriptenv.cpp"), QStringLiteral("blank.save(path);") },
        { QStringLiteral("script/print/printqtjob.cpp"), QStringLiteral("picture->save(path);") },
        // The harness writes where its command line says.
        { QStringLiteral("tools/kvxtool/cmd_editor.cpp"),
          QStringLiteral("if (!widget->grab().save(file)) {") },
        { QStringLiteral("tools/kvxtool/cmd_images.cpp"),
          QStringLiteral("if (!image.save(path)) {") },
        { QStringLiteral("tools/kvxtool/cmd_spell.cpp"),
          QStringLiteral("if (field.grab().save(args.at(0))) {") },
        { QStringLiteral("tools/kvxtool/cmd_spell.cpp"),
          QStringLiteral("saved = dialog.grab().save(args.at(0));") },
        { QStringLiteral("tools/kvxtool/cmd_tables.cpp"),
          QStringLiteral("if (!view.grab().save(png)) {") },
        // A script's stream written anew writes the part file of its
        // placing, which it opens by the part's name.
        { QStringLiteral("script/kvxscriptiostream.cpp"),
          QStringLiteral("if (!m_file->open(mode & (QIODevice::ReadWrite | QIODevice::Text))) {") },
        // The developer's drawing of the image editor's icons writes into
        // the source tree, by hand, and links Qt alone.
        { QStringLiteral("images/icons/make_icons.cpp"),
          QStringLiteral("image.save(QDir(g_folder).filePath(name), \"PNG\");") },
    });
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QString &file = it.key();
        // The printer maker of the script printouts hands on the name its
        // callers give (checked at the call), and the print dialog's seam
        // answers as the dialog does, with the chosen name on the printer,
        // which it then turns to the name's part file before a byte is
        // written (tst_printfile).
        const bool handsOn = file == QLatin1String("script/print/printqtjob.cpp")
            || file == QLatin1String("core/kvxprintdialogseam.cpp");
        const bool store = file.startsWith(QLatin1String("platform/"))
            || file.startsWith(QLatin1String("document/"));
        for (int i = 0; i < it.value().size(); ++i) {
            const QString code = codeOnly(it.value().at(i));
            bool offends = saveFile.match(code).hasMatch()
                || (!store && replace.match(code).hasMatch())
                || (file != QLatin1String("platform/kvxfileplacing.cpp")
                    && umask.match(code).hasMatch())
                || imageWriter.match(code).hasMatch();
            if (!store && openedForWriting.match(code).hasMatch() && !noName.match(code).hasMatch())
                offends = true;
            QRegularExpressionMatchIterator saves = pictureSaved.globalMatch(code);
            while (saves.hasNext()) {
                const QRegularExpressionMatch saved = saves.next();
                const QString argument = saved.captured(3).trimmed();
                if (!argument.isEmpty() && !documentOrFlag.match(saved.captured(1)).hasMatch()
                    && !documentOrFlag.match(argument).hasMatch())
                    offends = true;
            }
            const QRegularExpressionMatch named = byName.match(code);
            if (named.hasMatch() && !handsOn
                && !named.captured(2).startsWith(QLatin1String("const "))
                && !partOrNone.match(named.captured(2).trimmed()).hasMatch())
                offends = true;
            if (offends && !exemptions.pass(file, code))
                offenders << QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(code.trimmed());
        }
    }
    if (stale)
        *stale = exemptions.stale();
    return offenders;
}

// The programs that write files (those that use a floor of the program's
// beyond the script printouts' engine) and do not read the umask first
// thing in main(), before an application object starts threads: every file
// at a chosen name gets its rights from the one value read there.
QStringList umaskStartOffenders(const QMap<QString, QStringList> &sources)
{
    const QRegularExpression main(QStringLiteral("^int\\s+main\\s*\\("));
    const QRegularExpression floorInclude(QStringLiteral("^#include\\s+\"(\\w+(/\\w+)?)/"));
    const QRegularExpression application(QStringLiteral("\\b(QApplication|QGuiApplication|"
                                                        "QCoreApplication)\\s+\\w+\\s*\\("));
    const QStringList writeNothing { QStringLiteral("script/print"), QStringLiteral("updater"),
                                     QStringLiteral("resources") };
    // The developer's drawing of the image editor's icons links Qt alone.
    const QStringList placingUnlinked { QStringLiteral("images/icons/make_icons.cpp") };
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (placingUnlinked.contains(it.key()))
            continue;
        const QStringList &lines = it.value();
        int mainLine = -1;
        bool writes = false;
        for (int i = 0; i < lines.size(); ++i) {
            const QString code = codeOnly(lines.at(i));
            const QRegularExpressionMatch included = floorInclude.match(code);
            if (included.hasMatch() && !writeNothing.contains(included.captured(1)))
                writes = true;
            if (mainLine < 0 && main.match(code).hasMatch())
                mainLine = i;
        }
        if (mainLine < 0 || !writes)
            continue;
        bool read = false;
        for (int i = mainLine; i < lines.size(); ++i) {
            const QString code = codeOnly(lines.at(i));
            if (code.contains(QLatin1String("KVXFilePlacing::readUmaskAtStart()"))) {
                read = true;
                break;
            }
            if (application.match(code).hasMatch())
                break;
        }
        if (!read)
            offenders << QStringLiteral("%1:%2").arg(it.key()).arg(mainLine + 1);
    }
    return offenders;
}

} // namespace

class TstSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void linkAtTheName_data();
    void linkAtTheName();
    void namesNeverReplaced_data();
    void namesNeverReplaced();
    void droppedWriteLeavesNothing();
    void fileTheUserMayNotWrite_data();
    void fileTheUserMayNotWrite();
    void killedWritersPartIsSwept_data();
    void killedWritersPartIsSwept();
    void writersToChosenNamesGoThroughTheSaveFile();
    void chosenNameRuleFindsWrites_data();
    void chosenNameRuleFindsWrites();
    void chosenNameRuleFindsStaleExemptions();
    void everyProgramReadsTheUmaskAtStart();
    void umaskRuleFindsAMainWithoutIt_data();
    void umaskRuleFindsAMainWithoutIt();
};

// What has the name decides the file's rights and what becomes of it; a
// file a link leads to, in another folder, never changes.
void TstSaveFile::linkAtTheName_data()
{
    QTest::addColumn<QString>("atName"); // "link", "dangling", "file", "none"
    QTest::newRow("link to another folder's file") << "link";
    QTest::newRow("dangling link into another folder") << "dangling";
    QTest::newRow("plain file of mode 0640") << "file";
    QTest::newRow("nothing") << "none";
}

void TstSaveFile::linkAtTheName()
{
    QFETCH(QString, atName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Ziel"));
    const QString elsewhere = dir.filePath(QStringLiteral("Anderswo"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = folder + QStringLiteral("/Bericht.pdf");
    const QString other = elsewhere + QStringLiteral("/fremd.pdf");
    const QString missing = elsewhere + QStringLiteral("/neu.pdf");
    writeFile(other, "fremde Datei", 0600);
    if (atName == QLatin1String("link"))
        QCOMPARE(
            ::symlink(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()),
            0);
    else if (atName == QLatin1String("dangling"))
        QCOMPARE(::symlink(QFile::encodeName(missing).constData(),
                           QFile::encodeName(target).constData()),
                 0);
    else if (atName == QLatin1String("file"))
        writeFile(target, "alte Fassung", 0640);

    KVXFilePlacing::SaveFile file(target);
    QVERIFY(file.open());
    // Private while it is written, beside the name, under a name of the
    // program's own that stands for the target.
    const QString part = file.partPath();
    QCOMPARE(QFileInfo(part).absolutePath(), folder);
    const KVXOwnNames::Named named = KVXOwnNames::whatIs(QFileInfo(part).fileName());
    QCOMPARE(named.kind, KVXOwnNames::Kind::PlacingTemporary);
    QCOMPARE(named.target, QStringLiteral("Bericht.pdf"));
    QCOMPARE(lstatOf(part).st_mode & 07777, mode_t(0600));
    QVERIFY(file.write("neue Fassung"));
    QVERIFY(file.commit());

    const struct stat placed = lstatOf(target);
    QVERIFY(S_ISREG(placed.st_mode));
    QCOMPARE(readAll(target), QByteArray("neue Fassung"));
    const mode_t expected = atName == QLatin1String("file")
        ? mode_t(0640)
        : mode_t(0666 & ~KVXFilePlacing::umaskAtStart());
    QCOMPARE(placed.st_mode & 07777, expected);
    QCOMPARE(readAll(other), QByteArray("fremde Datei"));
    QCOMPARE(lstatOf(other).st_mode & 07777, mode_t(0600));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(othersIn(folder, { QStringLiteral("Bericht.pdf") }), QStringList());
    QCOMPARE(othersIn(elsewhere, { QStringLiteral("fremd.pdf") }), QStringList());
}

// A folder or a FIFO at the name is no file to replace: refused before a
// byte is written, and nothing is left beside it.
void TstSaveFile::namesNeverReplaced_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<int>("error");
    QTest::newRow("folder") << false << int(EISDIR);
    QTest::newRow("FIFO") << true << int(EINVAL);
}

void TstSaveFile::namesNeverReplaced()
{
    QFETCH(bool, fifo);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Liste.csv"));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(target));
    KVXFilePlacing::SaveFile file(target);
    QVERIFY(!file.open());
    QCOMPARE(file.error(), error);
    QVERIFY(!file.commit());
    QCOMPARE(othersIn(dir.path(), { QStringLiteral("Liste.csv") }), QStringList());
    QCOMPARE(bool(S_ISFIFO(lstatOf(target).st_mode)), fifo);
}

// Dropped without a commit, a write takes its part file with it and the
// file under the name stays as it was.
void TstSaveFile::droppedWriteLeavesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Firmen.wjm"));
    writeFile(target, "alt", 0644);
    QString part;
    {
        KVXFilePlacing::SaveFile file(target);
        QVERIFY(file.open());
        part = file.partPath();
        QVERIFY(file.write("halb geschrieben"));
        QVERIFY(QFileInfo::exists(part));
    }
    QVERIFY(!QFileInfo::exists(part));
    QCOMPARE(readAll(target), QByteArray("alt"));
    QCOMPARE(othersIn(dir.path(), { QStringLiteral("Firmen.wjm") }), QStringList());
}

// A file at the name that the user may not write is not replaced, though
// the folder would let its name go: refused as a write into it is, before
// a byte is written, and the file stays as it was. A link is replaced
// itself, whatever it leads to. Root writes through every mode, so the
// writer runs as an ordinary account ("nobody") where the test runs as
// root, in a folder of that account's; another account's file can only be
// planted there by root. Another account's file stays that account's where
// its group or an ACL lets the user write into it, and a file of the user's
// own keeps its ACL: the rights of a replaced file never widen.
void TstSaveFile::fileTheUserMayNotWrite_data()
{
    // "read-only", "root's", "daemon's", "root's with an ACL", "own with an ACL",
    // "writable", "link"
    QTest::addColumn<QString>("atName");
    QTest::addColumn<bool>("refused");
    QTest::newRow("read-only file of the user's own (0444)") << "read-only" << true;
    QTest::newRow("root's file in the user's folder (0644)") << "root's" << true;
    QTest::newRow("daemon's file of the user's group (daemon:nogroup 0664)") << "daemon's" << true;
    QTest::newRow("root's file with an ACL granting the user rw") << "root's with an ACL" << true;
    QTest::newRow("the user's own file with an ACL granting daemon rw")
        << "own with an ACL" << false;
    QTest::newRow("file the user may write (0644)") << "writable" << false;
    QTest::newRow("link to a read-only file") << "link" << false;
}

void TstSaveFile::fileTheUserMayNotWrite()
{
    QFETCH(QString, atName);
    QFETCH(bool, refused);
    const bool root = ::geteuid() == 0;
    const bool othersFile = atName == QLatin1String("root's") || atName == QLatin1String("daemon's")
        || atName == QLatin1String("root's with an ACL");
    const bool withAcl = atName.endsWith(QLatin1String("with an ACL"));
    if ((othersFile || withAcl) && !root)
        QSKIP("only root gives a file to another account or an ACL naming one");
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (root) {
        const struct passwd *nobody = ::getpwnam("nobody");
        QVERIFY2(nobody, "no account \"nobody\"");
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    // The test's own temporary folder may lie where the ordinary account
    // cannot enter (a build tree in root's home).
    QTemporaryDir dir(root ? QStringLiteral("/tmp/kvx-savefile-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/kvx-savefile-XXXXXX"));
    QVERIFY(dir.isValid());
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("Mappe"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/Firmen.csv");
    const QString kept = folder + QStringLiteral("/Vorlage.csv");
    if (atName == QLatin1String("link")) {
        writeFile(kept, "alte Fassung", 0444);
        QVERIFY(QFile::link(kept, target));
    } else {
        writeFile(target, "alte Fassung",
                  atName == QLatin1String("read-only")      ? mode_t(0444)
                      : atName == QLatin1String("daemon's") ? mode_t(0664)
                                                            : mode_t(0644));
    }
    const QByteArray encoded = QFile::encodeName(folder);
    QCOMPARE(::chown(encoded.constData(), uid, gid), 0);
    for (const QString &name : { target, kept }) {
        if (!othersFile && QFileInfo::exists(name))
            QCOMPARE(::lchown(QFile::encodeName(name).constData(), uid, gid), 0);
    }
    if (atName == QLatin1String("daemon's")) {
        const struct passwd *daemon = ::getpwnam("daemon");
        QVERIFY2(daemon, "no account \"daemon\"");
        QCOMPARE(::chown(QFile::encodeName(target).constData(), daemon->pw_uid, gid), 0);
    }
    const char *aclName = "system.posix_acl_access";
    QByteArray aclBefore;
    if (withAcl) {
        const QString grant = atName.startsWith(QLatin1String("root's"))
            ? QStringLiteral("u:nobody:rw")
            : QStringLiteral("u:daemon:rw");
        QCOMPARE(QProcess::execute(QStringLiteral("setfacl"), { "-m", grant, target }), 0);
        aclBefore.resize(1024);
        const ssize_t size = ::getxattr(QFile::encodeName(target).constData(), aclName,
                                        aclBefore.data(), size_t(aclBefore.size()));
        QVERIFY(size > 0);
        aclBefore.resize(int(size));
    }
    const struct stat before = lstatOf(target);

    // 0: written; else errno of the refusal (or 255 where the account could
    // not be taken).
    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(255);
        KVXFilePlacing::SaveFile file(target);
        if (!file.open())
            ::_exit(file.error() & 0xff);
        ::_exit(file.write("neue Fassung") && file.commit() ? 0 : 254);
    }
    int status = 0;
    QVERIFY(KvxTest::waitForChild(child, &status));
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), refused ? EACCES : 0);
    QCOMPARE(readAll(target), refused ? QByteArray("alte Fassung") : QByteArray("neue Fassung"));
    const struct stat after = lstatOf(target);
    if (atName != QLatin1String("link")) {
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    }
    if (withAcl) {
        QByteArray aclAfter(1024, '\0');
        const ssize_t size = ::getxattr(QFile::encodeName(target).constData(), aclName,
                                        aclAfter.data(), size_t(aclAfter.size()));
        aclAfter.resize(size > 0 ? int(size) : 0);
        QCOMPARE(aclAfter, aclBefore);
    }
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("Vorlage.csv"));
    QCOMPARE(left, QStringList { QStringLiteral("Firmen.csv") });
    if (atName == QLatin1String("link")) {
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(readAll(kept), QByteArray("alte Fassung"));
    }
}

// A run killed while it writes leaves its part file: locked while the run
// lives, so that no sweep takes it from under a writer (in another PID
// namespace too), and taken by the sweep once the run is gone, whatever
// process its number names by then (a run that was the first process of a
// container, number 1, which is always alive here).
void TstSaveFile::killedWritersPartIsSwept_data()
{
    QTest::addColumn<bool>("numberLives");
    QTest::newRow("its number names no process") << false;
    QTest::newRow("its number names a live process (1)") << true;
}

void TstSaveFile::killedWritersPartIsSwept()
{
    QFETCH(bool, numberLives);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Bericht 001.pdf"));
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        KVXFilePlacing::SaveFile file(target);
        const bool opened = file.open() && file.write("%PDF-1.4 halb");
        const char said = opened ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    QCOMPARE(::read(ready[0], &said, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(said, 'y');

    QStringList parts = othersIn(dir.path(), {});
    QCOMPARE(parts.size(), 1);
    if (numberLives) {
        // The writer as a namespace's first process names itself 1.
        const QByteArray asFirst
            = KVXOwnNames::placingTemporaryName("Bericht 001.pdf", 1, 0, KVXOwnNames::hostName());
        QVERIFY(
            QFile::rename(dir.filePath(parts.first()), dir.filePath(QFile::decodeName(asFirst))));
        parts = othersIn(dir.path(), {});
        QCOMPARE(parts, QStringList { QFile::decodeName(asFirst) });
    }
    const KVXOwnNames::Named named = KVXOwnNames::whatIs(parts.first());
    QCOMPARE(named.kind, KVXOwnNames::Kind::PlacingTemporary);
    QCOMPARE(named.target, QStringLiteral("Bericht 001.pdf"));
    const QByteArray folder = QFile::encodeName(dir.path());
    // A live writer's part stays, even where its number says nothing here.
    QCOMPARE(KVXOwnSweep::removeStale(folder, KVXOwnNames::Kind::PlacingTemporary), 0);
    QVERIFY(QFileInfo::exists(dir.filePath(parts.first())));

    QCOMPARE(::kill(child, SIGKILL), 0);
    int status = 0;
    QVERIFY(KvxTest::waitForChild(child, &status));
    QCOMPARE(KVXOwnSweep::removeStale(folder, KVXOwnNames::Kind::PlacingTemporary), 1);
    QCOMPARE(othersIn(dir.path(), {}), QStringList());
    QVERIFY(!QFileInfo::exists(target));
}

void TstSaveFile::writersToChosenNamesGoThroughTheSaveFile()
{
    QMap<QString, QStringList> sources;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(KvxTest::programFolders());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QVERIFY2(!it.value().isNull(), qPrintable(it.key()));
        sources.insert(it.key(), it.value().split(QLatin1Char('\n')));
    }
    QVERIFY(sources.size() > 50);
    QVERIFY(sources.contains(QStringLiteral("printout/cwjprintout.cpp")));
    QStringList stale;
    const QStringList offenders = chosenNameOffenders(sources, &stale);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    QVERIFY2(stale.isEmpty(),
             qPrintable(QStringLiteral("Ausnahme ohne Zeile:\n") + stale.join(QLatin1Char('\n'))));
}

// The rule above catches what it should: each line here, in a file of a
// room, writes a file under a name past the writer.
void TstSaveFile::chosenNameRuleFindsWrites_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("save file") << "QSaveFile file(path);" << true;
    QTest::newRow("PDF writer by name") << "QPdfWriter writer(fileName);" << true;
    QTest::newRow("printer by name") << "printer->setOutputFileName(output_file);" << true;
    QTest::newRow("script printer by name")
        << "printer = print::adapter::PrintQTJob::newPdfPrinter(pdfFile);" << true;
    QTest::newRow("rename over a name")
        << "KVXFilePlacing::replace(QFile::encodeName(a), QFile::encodeName(b));" << true;
    QTest::newRow("umask read by setting it") << "const mode_t mask = ::umask(0);" << true;
    QTest::newRow("raw write") << "if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))"
                               << true;
    QTest::newRow("raw write, another name and spelling") << "csv.open(QFile::WriteOnly);" << true;
    QTest::newRow("raw write in a mode handed in") << "if (!target.open(mode))" << true;
    QTest::newRow("picture saved") << "image.save(chosen);" << true;
    QTest::newRow("picture saved with its format") << "m_photo->save(path, \"JPG\", 90)" << true;
    QTest::newRow("grabbed picture saved") << "return grab().save(target);" << true;
    QTest::newRow("image writer by name") << "QImageWriter writer(chosen, \"png\");" << true;
    QTest::newRow("an exemption's line elsewhere")
        << "if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {" << true;
    QTest::newRow("PDF writer into the part") << "QPdfWriter writer(file.partPath());" << false;
    QTest::newRow("printer into the part")
        << "printer->setOutputFileName(m_pdfFile->partPath());" << false;
    QTest::newRow("script printer into the part")
        << "printer = print::adapter::PrintQTJob::newPdfPrinter(partFile->partPath());" << false;
    QTest::newRow("printer to paper") << "printer->setOutputFileName(QString());" << false;
    QTest::newRow("read") << "if (!file.open(QIODevice::ReadOnly))" << false;
    QTest::newRow("buffer in memory") << "buffer.open(QIODevice::WriteOnly);" << false;
    QTest::newRow("through the save file") << "if (!file.open() || !file.commit())" << false;
    QTest::newRow("painter's state") << "painter->save();" << false;
    QTest::newRow("the document under a name") << "m_document->save(run.target);" << false;
    QTest::newRow("suggestions kept") << "completer->save(false);" << false;
    QTest::newRow("image writer into memory") << "QImageWriter writer(&buffer, format);" << false;
    QTest::newRow("in a comment") << "// QSaveFile follows a link at the name" << false;
}

void TstSaveFile::chosenNameRuleFindsWrites()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    QMap<QString, QStringList> sources;
    sources.insert(QStringLiteral("exchange/planted.cpp"), { QStringLiteral("{"), line });
    const QStringList offenders = chosenNameOffenders(sources);
    QCOMPARE(offenders.size(), found ? 1 : 0);
    if (found)
        QVERIFY(offenders.first().startsWith(QStringLiteral("exchange/planted.cpp:2: ")));
}

// An exemption that lets no line pass fails the rule: what it was made for
// moved or went.
void TstSaveFile::chosenNameRuleFindsStaleExemptions()
{
    QMap<QString, QStringList> sources;
    sources.insert(
        QStringLiteral("core/kvxtempdir.cpp"),
        { QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {") });
    QStringList stale;
    QCOMPARE(chosenNameOffenders(sources, &stale), QStringList());
    QVERIFY(!stale.isEmpty());
    for (const QString &exemption : stale)
        QVERIFY2(!exemption.contains(QLatin1String("NewOnly")), qPrintable(exemption));
    sources.insert(
        QStringLiteral("core/kvxtempdir.cpp"),
        { QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {"),
          QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {") });
    QCOMPARE(chosenNameOffenders(sources).size(), 1);
}

void TstSaveFile::everyProgramReadsTheUmaskAtStart()
{
    QMap<QString, QStringList> sources;
    const QMap<QString, QString> texts
        = KvxTest::sourceTexts(KvxTest::programFolders() << QStringLiteral("bench"));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        sources.insert(it.key(), it.value().split(QLatin1Char('\n')));
    // The program, the harness and the benchmarks are among them.
    for (const char *program : { "app/main.cpp", "tools/kvxtool/main.cpp", "bench/generate.cpp" })
        QVERIFY2(sources.contains(QLatin1String(program)), program);
    const QStringList offenders = umaskStartOffenders(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void TstSaveFile::umaskRuleFindsAMainWithoutIt_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("found");
    const QString include = QStringLiteral("#include \"mainwindow/kvxservices.h\"");
    QTest::newRow("a program that never reads it")
        << QStringList { include, "int main(int argc, char **argv)", "{",
                         "    QApplication app(argc, argv);", "}" }
        << true;
    QTest::newRow("read after the application starts")
        << QStringList { include,
                         "int main(int argc, char **argv)",
                         "{",
                         "    QApplication app(argc, argv);",
                         "    KVXFilePlacing::readUmaskAtStart();",
                         "}" }
        << true;
    QTest::newRow("read first") << QStringList { include,
                                                 "int main(int argc, char **argv)",
                                                 "{",
                                                 "    KVXFilePlacing::readUmaskAtStart();",
                                                 "    QApplication app(argc, argv);",
                                                 "}" }
                                << false;
    QTest::newRow("the script printouts' engine alone")
        << QStringList { "#include \"script/print/layout.h\"", "int main(int argc, char **argv)",
                         "{", "    QGuiApplication app(argc, argv);", "}" }
        << false;
}

void TstSaveFile::umaskRuleFindsAMainWithoutIt()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, found);
    QMap<QString, QStringList> sources;
    sources.insert(QStringLiteral("bench/planted.cpp"), lines);
    QCOMPARE(umaskStartOffenders(sources).size(), found ? 1 : 0);
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
