// The checker's helpers and its download, called directly. The download runs
// against a one-connection server on 127.0.0.1 inside the test.
#include "core/cwjsettings.h"
#include "core/kvxlanguage.h"
#include "core/wjconstants.h"
#include "linuxplatform.h"
#include "textdialog.h"
#include "verprobe.h"
#include "versionfetch.h"

#include "../common/lookupshim/slowlookup.h"
#include "../common/storedlanguagecases.h"
#include "oneshotserver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Lets a std::string be a column of test data. The terminalSafe rows need it: they hold lone bytes
// such as 0x9b, which are no valid UTF-8 and would not survive a QString.
Q_DECLARE_METATYPE(std::string)

namespace {

using KvxTest::OneShotServer;

// Turns the checker's lines into a QStringList, so that a failing QCOMPARE names the first entry
// that differs. The bytes are read as UTF-8.
QStringList toList(const std::vector<std::string> &lines)
{
    QStringList list;
    for (const std::string &line : lines)
        list << QString::fromStdString(line);
    return list;
}

// The way back from toList, for rows that serve as input to updateList.
std::vector<std::string> toLines(const QStringList &list)
{
    std::vector<std::string> lines;
    for (const QString &line : list)
        lines.push_back(line.toStdString());
    return lines;
}

// Sends the count in blocks of at most 65,536 bytes: 10,000 bytes go in one block, 5,000,000 in 76
// full ones and a last one of 19,264. A failed send ends it quietly, since a client that stops at
// its limit closes the connection early. MSG_NOSIGNAL turns that close into an error return; the
// signal would end the whole test program.
void sendBytes(int connection, std::size_t count)
{
    const std::string block(65536, 'x');
    while (count > 0) {
        const std::size_t n = std::min(count, block.size());
        if (::send(connection, block.data(), n, MSG_NOSIGNAL) <= 0)
            return;
        count -= n;
    }
}

// A platform that only records what the run asks of the download.
class RecordingPlatform : public verprobe::Platform
{
public:
    // The folder given here is what run takes as the program folder, so a test puts its config.txt
    // there.
    explicit RecordingPlatform(std::string folder)
        : m_folder(std::move(folder))
    {
    }
    std::string programFolder() override { return m_folder; }
    std::optional<std::int32_t> storedLanguage() override { return std::nullopt; }
    // Answers as a download that got nothing: result 0 and an emptied reply. The run then takes
    // its error path, which shippedLimits sees as the errors dialog.
    int download(const std::string &address, int timeoutMs,
                 std::optional<std::string> &reply) override
    {
        addresses.push_back(address);
        timeouts.push_back(timeoutMs);
        reply.reset();
        return 0;
    }
    void openPage(const std::string &) override { }
    // Returns OK at once, so that a run comes to its end without a window or a user.
    int showDialog(int dialog, const verprobe::DialogProc &) override
    {
        dialogs.push_back(dialog);
        return verprobe::IdOk;
    }

    // The three lists grow in the order of the calls. Comparing a whole list therefore also
    // catches a second download or a dialog too many.
    std::vector<std::string> addresses;
    std::vector<int> timeouts;
    std::vector<int> dialogs;

private:
    std::string m_folder;
};

// The bound of the time-out cases: generous, so that a busy machine does not
// reach it; a download that waited out the shipped deadline (or for a server
// that never lets go) does.
const qint64 longWait = verprobe::downloadDeadlineMs / 2;

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data fills the rows
// for the slot of the same name. The download limits belong to the process, not to a case: a value
// set in one stays for those after it until it is set back. The setters return the value they
// replace for that purpose.
class TstVerprobeHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Has to stay the first slot, because it reads the limits as they are before anything has set
    // them.
    void shippedLimits();
    void splitLines_data();
    void splitLines();
    void sameName_data();
    void sameName();
    void findByName();
    void messageLanguage_data();
    void messageLanguage();
    void iniIntValue_data();
    void iniIntValue();
    void storedLanguageTable_data();
    void storedLanguageTable();
    void storedLanguageFallbacks_data();
    void storedLanguageFallbacks();
    void plainFilesOnly_data();
    void plainFilesOnly();
    void settingsNotPlainAreSkipped_data();
    void settingsNotPlainAreSkipped();
    void updateList_data();
    void updateList();
    void readServerList_data();
    void readServerList();
    void requestText_data();
    void requestText();
    void replySize_data();
    void replySize();
    void silentServerTimesOut();
    void replyEnds_data();
    void replyEnds();
    void completeLength_data();
    void completeLength();
    void closedShortOfItsLength_data();
    void closedShortOfItsLength();
    void unreachableAddresses_data();
    void unreachableAddresses();
    void tricklingServerEndsAtDeadline();
    void floodingServerIsCutAtTheLimit_data();
    void floodingServerIsCutAtTheLimit();
    void silentHostEndsAtConnectTimeout();
    void slowNameLookupCountsInTheBounds_data();
    void slowNameLookupCountsInTheBounds();
    void terminalSafe_data();
    void terminalSafe();
    void usableHost_data();
    void usableHost();
};

// The time-out cases here and in the driver run against limits of a fraction
// of a second; the shipped checker's limits are held here. Run first, before
// any case sets the process-wide limits.
void TstVerprobeHelpers::shippedLimits()
{
    QCOMPARE(verprobe::receiveTimeoutMs, 10000);
    QCOMPARE(verprobe::connectTimeoutMs, 10000);
    QCOMPARE(verprobe::downloadDeadlineMs, 30000);

    // What a download uses when nobody set a limit.
    const int deadline = verprobe::setDownloadDeadline(1);
    // A setter returns the limit it replaces, so setting 1 reads out the default, and setting the
    // default back must give 1 again. The defaults themselves are compared after that, when both
    // limits are back in place.
    const int connect = verprobe::setConnectTimeout(1);
    QCOMPARE(verprobe::setDownloadDeadline(deadline), 1);
    QCOMPARE(verprobe::setConnectTimeout(connect), 1);
    QCOMPARE(deadline, verprobe::downloadDeadlineMs);
    QCOMPARE(connect, verprobe::connectTimeoutMs);

    // The run hands the download the receive time-out, and the Linux
    // platform makes it the socket's.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile config(folder.filePath(QStringLiteral("config.txt")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The first line is the address, and the download must get it as it stands, port and path
    // included.
    config.write("127.0.0.1:1/v\nline2\nline3\n");
    // Closed before the run, which opens the file by its name: bytes still in QFile's buffer would
    // be missing there.
    config.close();
    RecordingPlatform platform(folder.path().toStdString());
    QCOMPARE(verprobe::run("", platform), 0);
    QCOMPARE(platform.addresses, std::vector<std::string> { "127.0.0.1:1/v" });
    QCOMPARE(platform.timeouts, std::vector<int> { verprobe::receiveTimeoutMs });
    // The recorded download left no reply, so one errors dialog is expected and nothing else.
    QCOMPARE(platform.dialogs, std::vector<int> { verprobe::DialogErrors });

    // Set to 1 first, so that the value found at the end can only have come from the download
    // below.
    const int receive = verprobe::setReceiveTimeout(1);
    verprobe::LinuxPlatform shipped;
    std::optional<std::string> reply;
    // A host of 2,000 characters is refused as too long (see unreachableAddresses), so this call
    // needs no server and no network. The time-out must have been taken over all the same.
    shipped.download(std::string(2000, 'a') + "/v", verprobe::receiveTimeoutMs, reply);
    // Reads what the download left in force and puts back the earlier value in one step.
    QCOMPARE(verprobe::setReceiveTimeout(receive), verprobe::receiveTimeoutMs);
}

void TstVerprobeHelpers::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("lines");

    // Text without a separator is still one line, so splitting never gives an empty list for empty
    // text. readServerList relies on this when it reads the remembered list back.
    QTest::newRow("empty text is one empty line") << "" << '\n' << 3 << QStringList { "" };
    QTest::newRow("trailing separator gives empty last line") << "a\nb\n"
                                                              << '\n'
                                                              << 3 << QStringList { "a", "b", "" };
    QTest::newRow("carriage return before line feed dropped")
        << "a\r\nb\r\nc" << '\n'
        << 20 << QStringList { "a", "b", "c" };
    // One carriage return directly before the line feed belongs to the line end. Of the two before
    // the line feed here, the first stays, and so does the one between a and b.
    QTest::newRow("lone carriage return kept") << "a\rb\r\r\nc" << '\n'
                                               << 20 << QStringList { "a\rb\r", "c" };
    QTest::newRow("rest behind the last taken line ignored") << "1\n2\n3\n4\n5" << '\n'
                                                             << 3 << QStringList { "1", "2", "3" };
    // With a colon as the separator a carriage return is plain text, so "a\r" keeps it.
    QTest::newRow("carriage return only dropped for line feeds")
        << "a\r:b" << ':' << 3 << QStringList { "a\r", "b" };
    // Two line feeds part three empty lines; the maximum of 2 leaves out the third.
    QTest::newRow("empty lines count") << "\n\n" << '\n' << 2 << QStringList { "", "" };
}

void TstVerprobeHelpers::splitLines()
{
    QFETCH(QString, text);
    QFETCH(char, separator);
    QFETCH(int, max);
    QFETCH(QStringList, lines);
    // Filled beforehand, so that a function that appends to the list it is given fails the
    // comparison.
    std::vector<std::string> result { "stale" };
    // The return value is the number of lines taken, which has to agree with the list.
    QCOMPARE(verprobe::splitLines(text.toStdString(), separator, result, max), lines.size());
    QCOMPARE(toList(result), lines);
}

void TstVerprobeHelpers::sameName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    // The name is the text before the separator; what follows it does not count.
    QTest::newRow("versions differ") << "Name:2.0"
                                     << "Name:2.1" << true;
    // Without a separator the whole line is the name.
    QTest::newRow("one without separator") << "Name"
                                           << "Name:2.1" << true;
    // The lengths must agree too. A comparison over the shorter name alone would take "Nam" for
    // "Name".
    QTest::newRow("prefix is not the name") << "Nam:1"
                                            << "Name:1" << false;
    QTest::newRow("case-sensitive") << "name:1"
                                    << "Name:1" << false;
    QTest::newRow("blank is part of the name") << " Name:1"
                                               << "Name:1" << false;
    // Both names are empty here: one ends at once at the colon, the other is an empty line.
    QTest::newRow("empty names") << ":1"
                                 << "" << true;
}

void TstVerprobeHelpers::sameName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(verprobe::sameName(a.toStdString(), b.toStdString(), ':'), same);
    // The answer must not depend on the order of the two lines; the rows give a pair in one order.
    QCOMPARE(verprobe::sameName(b.toStdString(), a.toStdString(), ':'), same);
}

void TstVerprobeHelpers::findByName()
{
    // B stands here twice, and the search gives the first, index 1, whatever version is asked for.
    // The second argument bounds the search: C at index 3 is found among 4 lines and not among the
    // first 3.
    const std::vector<std::string> lines { "A:1", "B:1", "B:2", "C" };
    QCOMPARE(verprobe::findByName(lines, 4, "B:9"), 1);
    QCOMPARE(verprobe::findByName(lines, 4, "C:1"), 3);
    QCOMPARE(verprobe::findByName(lines, 4, "D:1"), -1);
    QCOMPARE(verprobe::findByName(lines, 3, "C"), -1);
}

void TstVerprobeHelpers::messageLanguage_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("language");

    // The results are 1 for German, 2 for English and 3 for Spanish.
    for (int v : { 31, 51, 55 })
        QTest::addRow("%d English", v) << v << true << 2;
    for (int v : { 54, 111 })
        QTest::addRow("%d Spanish", v) << v << true << 3;
    // Any code outside the two groups above falls back to German. -55 shows that the sign counts:
    // read without it, the code would give English.
    for (int v : { 0, 42, 52, 53, -55 })
        QTest::addRow("%d German", v) << v << true << 1;
    // 55 alone would mean English, so German here shows that a missing value is not read as a
    // number.
    QTest::newRow("nothing stored") << 55 << false << 1;
}

void TstVerprobeHelpers::messageLanguage()
{
    QFETCH(int, value);
    QFETCH(bool, stored);
    QFETCH(int, language);
    const std::optional<std::int32_t> input
        = stored ? std::optional<std::int32_t>(value) : std::nullopt;
    QCOMPARE(verprobe::messageLanguage(input), language);
}

void TstVerprobeHelpers::iniIntValue_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");

    // QSettings writes keys without a group under [General], and this is the form the checker has
    // to find.
    QTest::newRow("as QSettings writes it")
        << "[General]\nlanguage=55\n\n[MainWindow]\ngeometry=@ByteArray(x)\n"
        << true << 55;
    QTest::newRow("other section") << "[General]\nx=1\n[Other]\nlanguage=55\n" << false << 0;
    // A key above the first section header counts as one of [General].
    QTest::newRow("before any section") << "language=54\n[Other]\nlanguage=1\n" << true << 54;
    QTest::newRow("blanks and CRLF") << "[General]\r\n  language = 31 \r\n" << true << 31;
    QTest::newRow("quoted") << "[General]\nlanguage=\"111\"\n" << true << 111;
    // The whole value must be a number; the digits before the x are not taken for one.
    QTest::newRow("not a number") << "[General]\nlanguage=55x\n" << false << 0;
    // 4294967351 is 2 to the power of 32 plus 55. Cut down to 32 bits it would be 55 and choose
    // English, so it must be refused and not shortened.
    QTest::newRow("beyond 32 bits") << "[General]\nlanguage=4294967351\n" << false << 0;
    // The key is compared whole: "languageOld" begins with the key but is another one.
    QTest::newRow("similar key") << "[General]\nlanguageOld=55\n" << false << 0;
    QTest::newRow("empty file") << "" << false << 0;
}

void TstVerprobeHelpers::iniIntValue()
{
    QFETCH(QString, ini);
    QFETCH(bool, found);
    QFETCH(int, value);
    const std::optional<std::int32_t> result
        = verprobe::iniIntValue(ini.toStdString(), "General", "language");
    QCOMPARE(result.has_value(), found);
    // An empty optional must not be dereferenced, so the value is compared in the rows that expect
    // one.
    if (found)
        QCOMPARE(*result, value);
}

void TstVerprobeHelpers::storedLanguageTable_data()
{
    // The shared rows have to provide the columns "file" and "edition", which the test fetches by
    // name.
    KvxTest::addStoredLanguageRows();
}

// The rows kvxdesk's update check is held to, read from the settings file
// where kvxdesk keeps it: the checker's messages and update page follow the
// same edition.
void TstVerprobeHelpers::storedLanguageTable()
{
    QFETCH(QByteArray, file);
    QFETCH(int, edition);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Set before the settings path is asked for, so that the file written below lies in the
    // scratch folder and the user's own settings stay untouched.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString path = QString::fromStdString(verprobe::mainProgramSettingsPath());
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile settings(path);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(file);
    settings.close();
    verprobe::LinuxPlatform platform;
    const int language = verprobe::messageLanguage(platform.storedLanguage());
    // Set back before the comparison, because a failing QCOMPARE leaves the function and would
    // skip it.
    qputenv("XDG_CONFIG_HOME", previous);
    // Message languages begin with LanguageGerman, editions with 0. The subtraction makes German
    // 0, English 1 and Spanish 2.
    QCOMPARE(language - verprobe::LanguageGerman, edition);
}

void TstVerprobeHelpers::storedLanguageFallbacks_data()
{
    // Files under a scratch folder ("home", the working directory "work",
    // "sys1", "sys2"), as "path=content" with "|" between files; the
    // variables as set ("-" unset); the edition both programs must take.
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("configDirs");
    QTest::addColumn<int>("edition");
    // These are the places a settings object looks in for the user and for the system: in each
    // folder a file of the program and one of the organisation.
    const QString app = QStringLiteral("home/.config/Tarnholm - Software/Werkjournal.conf");
    const QString org = QStringLiteral("home/.config/Tarnholm - Software.conf");
    const QString sys1App = QStringLiteral("sys1/Tarnholm - Software/Werkjournal.conf");
    const QString sys1Org = QStringLiteral("sys1/Tarnholm - Software.conf");
    const QString sys2App = QStringLiteral("sys2/Tarnholm - Software/Werkjournal.conf");
    const QString sys2Org = QStringLiteral("sys2/Tarnholm - Software.conf");
    // The texts begin with "=" because a row joins them straight to a path, and the test parts the
    // two at the first "=". 31 gives edition 1, 111 gives edition 2, so the edition tells which
    // file was read.
    const QString en = QStringLiteral("=[General]\nlanguage=31\n");
    const QString es = QStringLiteral("=[General]\nlanguage=111\n");
    // The file exists but lacks the key, so the search has to go on behind it.
    const QString other = QStringLiteral("=[General]\nother=1\n");
    QTest::newRow("the program's file") << app + en << "-"
                                        << "-" << 1;
    QTest::newRow("the organisation's file only") << org + es << "-"
                                                  << "-" << 2;
    QTest::newRow("the program's file without the key") << app + other + "|" + org + es << "-"
                                                        << "-" << 2;
    QTest::newRow("the program's file before the organisation's")
        << app + en + "|" + org + es << "-"
        << "-" << 1;
    // The key is there, though it holds no value. That ends the search: the result is German, not
    // the Spanish of the organisation's file.
    QTest::newRow("a key without text stops the search")
        << app + "=[General]\nlanguage=@Invalid()\n|" + org + es << "-"
        << "-" << 0;
    QTest::newRow("an empty key stops the search")
        << app + "=[General]\nlanguage=\n|" + org + es << "-"
        << "-" << 0;
    QTest::newRow("system-wide program file") << sys1App + en << "-"
                                              << "sys1" << 1;
    QTest::newRow("system-wide organisation file") << sys1Org + es << "-"
                                                   << "sys1" << 2;
    QTest::newRow("the user's files before the system's") << org + en + "|" + sys1App + es << "-"
                                                          << "sys1" << 1;
    // The kind of file counts before the folder: the program file in sys2 wins over the
    // organisation file in sys1, although sys1 is named first.
    QTest::newRow("program files of every folder before organisation files")
        << sys1Org + es + "|" + sys2App + en << "-"
        << "sys1:sys2" << 1;
    QTest::newRow("the first folder first") << sys1App + es + "|" + sys2App + en << "-"
                                            << "sys1:sys2" << 2;
    // A relative folder is taken from the working directory, which is "work" for the probe. The
    // file under home/.config must then not be read.
    QTest::newRow("relative XDG_CONFIG_HOME")
        << "work/rel/Tarnholm - Software/Werkjournal.conf" + en + "|" + app + es << "rel"
        << "-" << 1;
    // The name ends in "rel", which tells the test to hand it on as it is; the other "sys" folders
    // are made absolute.
    QTest::newRow("relative folder in XDG_CONFIG_DIRS")
        << "work/sysrel/Tarnholm - Software.conf" + es << "-"
        << "sysrel" << 2;
    // The folder named replaces home/.config and is not searched in addition to it, so the English
    // file there has no effect.
    QTest::newRow("XDG_CONFIG_HOME elsewhere")
        << "cfg/Tarnholm - Software/Werkjournal.conf" + es + "|" + app + en << "cfg"
        << "-" << 2;
    QTest::newRow("no file") << QString() << "-"
                             << "-" << 0;
    // "@LARGE@" pads the file beyond the largest the checker reads: both
    // programs set it aside, as they set aside a FIFO.
    QTest::newRow("the program's file over 64 MB set aside")
        << app + en + "@LARGE@|" + org + es << "-"
        << "-" << 2;
    // The size rule holds for system-wide files too: sys1's file is passed over and sys2's gives
    // Spanish.
    QTest::newRow("a system program file over 64 MB set aside")
        << sys1App + en + "@LARGE@|" + sys2App + es << "-"
        << "sys1:sys2" << 2;
}

// Where the settings class falls back to other files, kvxdesk and the
// checker still take the language from the same one. Each set-up runs in a
// process of its own: the settings class takes its user folder once.
void TstVerprobeHelpers::storedLanguageFallbacks()
{
    QFETCH(QString, files);
    QFETCH(QString, configHome);
    QFETCH(QString, configDirs);
    QFETCH(int, edition);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir root(scratch.path());
    QVERIFY(root.mkpath(QStringLiteral("work")));
    QVERIFY(root.mkpath(QStringLiteral("home")));
    // Empty parts are skipped, so the row without files makes no pass and writes nothing.
    for (const QString &file : files.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The first "=" ends the path. Those after it, as in "language=31", belong to the content.
        const int equals = file.indexOf(QLatin1Char('='));
        const QString path = root.filePath(file.left(equals));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        QString content = file.mid(equals + 1);
        const bool large = content.endsWith(QLatin1String("@LARGE@"));
        // The marker has seven characters and is cut off, so that it does not land in the file.
        if (large)
            content.chop(7);
        written.write(content.toUtf8());
        // Blank lines mean nothing in a settings file. The padded file stays readable with its
        // language at the top, and its size is the one reason to set it aside.
        const QByteArray blankLines(1024 * 1024, '\n');
        // The loop goes on while the size is at the limit or below, so the file ends up beyond it.
        // A file of just that size would still be read.
        while (large && written.size() <= qint64(verprobe::fileLimit))
            QVERIFY(written.write(blankLines) == blankLines.size());
    }
    // Both programs must draw the line at the same size, or a file between the two limits would
    // give them different languages.
    QCOMPARE(CWjSettings::LargestFile, qint64(verprobe::fileLimit));
    // Makes the scratch folders absolute one by one: "sys1:sys2" becomes the two full paths joined
    // by a colon, while "sysrel" stays relative.
    auto absolute = [&root](const QString &value) {
        QStringList folders;
        for (const QString &folder : value.split(QLatin1Char(':')))
            folders << (folder.startsWith(QLatin1String("sys")) && !folder.endsWith("rel")
                            ? root.filePath(folder)
                            : folder);
        return folders.join(QLatin1Char(':'));
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells main to run probeStoredLanguage. Without it the child would run the tests, this one
    // included, and start children of its own.
    environment.insert(QStringLiteral("KVX_LANGUAGE_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    // What the test program itself was started with must not reach the probe, or the rows with "-"
    // would depend on the machine.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_DIRS"));
    if (configHome != QLatin1String("-"))
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           configHome == QLatin1String("cfg") ? root.filePath(configHome)
                                                              : configHome);
    // Unset, the system-wide folder is /etc/xdg: a folder without our files
    // stands for it, so that the machine's own never count.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"),
                       configDirs == QLatin1String("-") ? root.filePath(QStringLiteral("none"))
                                                        : absolute(configDirs));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // Relative folders in the two variables are resolved from here.
    probe.setWorkingDirectory(root.filePath(QStringLiteral("work")));
    // The probe is this same test program, started a second time.
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(probe.waitForFinished(30000));
    // The probe prints two numbers with a blank between them, kvxdesk's first and the checker's
    // second, such as "31 31".
    const QStringList read
        = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char(' '));
    QCOMPARE(read.size(), 2);
    const int kvxdesk = read.at(0).toInt();
    const int checker = read.at(1).toInt();
    // 0 stands for nothing stored and is turned back into an empty optional. Both numbers go
    // through the same table, so the comparison is of the edition chosen and not of the code read.
    QCOMPARE(
        verprobe::messageLanguage(checker ? std::optional<std::int32_t>(checker) : std::nullopt)
            - verprobe::LanguageGerman,
        edition);
    QCOMPARE(
        verprobe::messageLanguage(kvxdesk ? std::optional<std::int32_t>(kvxdesk) : std::nullopt)
            - verprobe::LanguageGerman,
        edition);
}

void TstVerprobeHelpers::plainFilesOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::newRow("plain file") << "file" << true;
    QTest::newRow("link to a plain file") << "link" << true;
    // The limit is inclusive: a file of exactly that many bytes is read, and one byte more refuses
    // it whole instead of cutting it.
    QTest::newRow("plain file at the limit") << "atlimit" << true;
    QTest::newRow("plain file beyond the limit") << "beyond" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    // What a link leads to decides, not the link: the link to the plain file above is read, this
    // one is not.
    QTest::newRow("link to a FIFO") << "fifolink" << false;
    QTest::newRow("link to /dev/zero") << "zero" << false;
    QTest::newRow("link to /dev/urandom") << "urandom" << false;
    QTest::newRow("missing") << "missing" << false;
}

// Only a plain file is read, and only up to a bound: a FIFO neither holds
// the checker nor is read, a device behind a link is not read without end.
void TstVerprobeHelpers::plainFilesOnly()
{
    QFETCH(QString, kind);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    const QByteArray content("[General]\nlanguage=31\n");
    {
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Nobody ever writes to this FIFO, so an ordinary open for reading would wait without end. It
    // is made in every row; the rows that need it move it or link to it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString path = dir.filePath(QStringLiteral("name"));
    std::size_t limit = 100;
    // The kind "missing" matches none of the branches, so nothing exists under the name when it is
    // read.
    if (kind == QLatin1String("file") || kind == QLatin1String("beyond")
        || kind == QLatin1String("atlimit")) {
        QVERIFY(QFile::copy(plain, path));
        // The content has 22 bytes. "file" keeps the roomy limit of 100, "atlimit" reads with
        // exactly 22 and "beyond" with 21.
        limit = kind == QLatin1String("file")  ? limit
            : kind == QLatin1String("atlimit") ? std::size_t(content.size())
                                               : std::size_t(content.size()) - 1;
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(plain, path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(QFile::rename(fifo, path));
    } else if (kind == QLatin1String("fifolink")) {
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("urandom")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), path));
    }
    QElapsedTimer timer;
    timer.start();
    const std::optional<std::string> text = verprobe::readWholeFile(path.toStdString(), limit);
    // Bounds the time as well as the result: a read that gave up on a device or FIFO only after a
    // long wait would otherwise pass.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(bool(text), read);
    if (read)
        QCOMPARE(QByteArray::fromStdString(*text), content);
}

void TstVerprobeHelpers::settingsNotPlainAreSkipped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "fifolink";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("link to /dev/urandom") << "urandom";
    QTest::newRow("folder") << "folder";
}

// A program settings file that is no plain file holds neither program: each
// takes the language from the next file, as if that name held nothing.
void TstVerprobeHelpers::settingsNotPlainAreSkipped()
{
    QFETCH(QString, kind);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir root(scratch.path());
    QVERIFY(root.mkpath(QStringLiteral("work")));
    QVERIFY(root.mkpath(QStringLiteral("cfg/Tarnholm - Software")));
    const QString app = root.filePath(QStringLiteral("cfg/Tarnholm - Software/Werkjournal.conf"));
    {
        // The next file in the search order, holding the code both programs must end up with. The
        // braces close it before the probe starts, so its text is on the disk by then.
        QFile org(root.filePath(QStringLiteral("cfg/Tarnholm - Software.conf")));
        QVERIFY(org.open(QIODevice::WriteOnly));
        org.write("[General]\nlanguage=111\n");
    }
    const QByteArray name = QFile::encodeName(app);
    const QString fifo = root.filePath(QStringLiteral("fifo"));
    // Each kind puts something other than a plain file under the program file's name, directly or
    // through a link.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == QLatin1String("fifolink"))
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, app));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(app));
    else
        QVERIFY(QFile::link(kind == QLatin1String("zero") ? QStringLiteral("/dev/zero")
                                                          : QStringLiteral("/dev/urandom"),
                            app));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KVX_LANGUAGE_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), root.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("cfg")));
    // This folder is not created, so no settings of the machine can supply a language.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("none")));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setWorkingDirectory(root.filePath(QStringLiteral("work")));
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    // A probe stuck in opening or reading the file never ends by itself. It is killed and waited
    // for, so that no process stays behind, before the case is failed.
    if (!probe.waitForFinished(20000)) {
        probe.kill();
        probe.waitForFinished(5000);
        QFAIL("the settings file held a program");
    }
    // The two numbers are compared as codes and not as editions, since one file alone can supply
    // them here.
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), QStringLiteral("111 111"));
}

void TstVerprobeHelpers::updateList_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<bool>("knownRead");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QString>("list");

    const QStringList installed { "A:1.0", "B:2.0" };
    const QStringList server { "A:1.1", "B:2.0" };
    // The server's 1.1 differs from the installed 1.0, so A is listed. B is 2.0 on both sides and
    // is left out.
    QTest::newRow("installed against server")
        << installed << QStringList() << false << server << "A\t 1.0\t Update: 1.1\r\n";
    // The remembered 1.1 equals the server's 1.1, so A is not offered again although 1.0 is
    // installed.
    QTest::newRow("remembered version wins")
        << installed << QStringList { "A:1.1" } << true << server << "";
    // The remembered version decides whether there is news, the installed one is what is shown:
    // 1.2 differs from the remembered 1.1, and the line reads 1.0 to 1.2.
    QTest::newRow("changed since remembered shows installed version")
        << installed << QStringList { "A:1.1", "B:2.0" } << true << QStringList { "A:1.2", "B:2.0" }
        << "A\t 1.0\t Update: 1.2\r\n";
    // A is remembered but has no version to compare with the server's, and the installed version
    // does not step in for it.
    QTest::newRow("remembered line without version gives nothing")
        << installed << QStringList { "A" } << true << server << "";
    // When the component is not remembered at all, the installed version is compared instead, as
    // without a remembered list.
    QTest::newRow("remembered list without the component")
        << installed << QStringList { "C:1" } << true << server << "A\t 1.0\t Update: 1.1\r\n";
    QTest::newRow("server line without version")
        << installed << QStringList() << false << QStringList { "A", "B:3" }
        << "B\t 2.0\t Update: 3\r\n";
    // Versions are compared as text and not as numbers: a blank at the end or other letter case
    // makes a difference, and the server's spelling is shown as it came.
    QTest::newRow("versions compared whole and case-sensitive")
        << QStringList { "A:1.0", "B:rc" } << QStringList() << false
        << QStringList { "A:1.0 ", "B:RC" } << "A\t 1.0\t Update: 1.0 \r\nB\t rc\t Update: RC\r\n";
    // Everything behind the first colon is the version, so "1:0" and "1:1" are compared.
    QTest::newRow("only the first colon splits")
        << QStringList { "A:1:0" } << QStringList() << false << QStringList { "A:1:1" }
        << "A\t 1:0\t Update: 1:1\r\n";
}

void TstVerprobeHelpers::updateList()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, known);
    QFETCH(bool, knownRead);
    QFETCH(QStringList, server);
    QFETCH(QString, list);
    const std::vector<std::string> knownLines = toLines(known);
    // A null pointer says that no remembered list could be read, which is not the same as a list
    // that was read.
    QCOMPARE(QString::fromStdString(verprobe::updateList(
                 toLines(installed), knownRead ? &knownLines : nullptr, toLines(server))),
             list);
}

void TstVerprobeHelpers::readServerList_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("lines");

    const QByteArray ok = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    QTest::newRow("plain list") << ok + "A:1.1\r\nB:2.0\n"
                                << true << QStringList { "A:1.1", "B:2.0", "" };
    // A version line across byte 2000 of the body: compared whole, and the
    // lines after it too, and remembered as compared.
    const QByteArray comment = ";" + QByteArray(990, '#') + "\n";
    // The lines before "Other" take 6 + 992 + 992 = 1,990 bytes. A body cut after 2,000 bytes
    // would end in "Other:2.1.", a version that the server never named.
    QTest::newRow("version line across byte 2000")
        << ok + "A:2.1\n" + comment + comment + "Other:2.1.0\nLast:1.1\n"
        << true << QStringList { "A:2.1",       comment.chopped(1), comment.chopped(1),
                                 "Other:2.1.0", "Last:1.1",         "" };
    const QByteArray full = ";" + QByteArray(999, '#') + "\n";
    // Eleven lines of 1,000 characters and a twelfth of 5 + 995 fill both bounds exactly, and
    // nothing may be lost.
    QTest::newRow("twelve lines of 1,000 characters")
        << ok + full.repeated(11) + "Last:" + QByteArray(995, '1') << true
        << (QStringList(QVector<QString>(11, full.chopped(1)).toList())
            << "Last:" + QString(995, '1'));
    QTest::newRow("15 lines, 12 read")
        << ok + "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n"
        << true << QStringList { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" };
    // The twelve line feeds already make twelve empty lines. The 5,000 characters would be the
    // thirteenth, so their length does no harm.
    QTest::newRow("lines after the twelfth are not bounded") << ok + QByteArray(12, '\n')
            + QByteArray(5000, 'x') << true << QStringList(QVector<QString>(12).toList());
    // "A:" and 998 digits make 1,000 characters, the longest line that is kept.
    QTest::newRow("line at the limit")
        << ok + "A:" + QByteArray(998, '1') << true << QStringList { "A:" + QString(998, '1') };
    // With 1,001 characters the line is not shortened, because a shortened version would look like
    // another one. It becomes an empty line, and B keeps its place after it.
    QTest::newRow("line beyond the limit, taken as empty")
        << ok + "A:" + QByteArray(999, '1') + "\nB:2" << true << QStringList { "", "B:2" };
    QTest::newRow("a megabyte of one line") << ok + "Name:2.1\n" + QByteArray(1024 * 1024, 'x')
                                            << true << QStringList { "Name:2.1", "" };
    // The length is given because a plain literal would end at the NUL: 12 characters, the NUL,
    // "junk", a line feed and "B:2\n" make 22. The line with the NUL is taken as empty, the next
    // one as usual.
    QTest::newRow("NUL inside a line") << ok + QByteArray("Update:2.0.0\0junk\nB:2\n", 22) << true
                                       << QStringList { "", "B:2", "" };
    // A carriage return in the middle could pass two entries off as one version, so the line is
    // taken as empty.
    QTest::newRow("lone CR inside a line") << ok + "kvxdesk:2.0.0\rverprobe:2.1.0\nB:2\r\n"
                                           << true << QStringList { "", "B:2", "" };
    QTest::newRow("CR at the end of the list ends its line")
        << ok + "A:1.1\r\nB:2.0\r" << true << QStringList { "A:1.1", "B:2.0" };
    // A chunk boundary inside a version would offer "2.1" for 2.1.0.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")
                             << false << QStringList();
    // The coding must be noticed with bare line feeds in the header too, or the chunk sizes 9 and
    // 4 would be read as list lines.
    QTest::newRow("chunked, header lines ending in LF")
        << QByteArray("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n"
                      "9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")
        << false << QStringList();
    QTest::newRow("chunked, header lines mixed")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\n\r\n5\r\nA:1.1\r\n0\r\n\r\n")
        << false << QStringList();
    QTest::newRow("header lines ending in LF")
        << QByteArray("HTTP/1.0 200 OK\nX-A: 1\n\nA:1.1\n") << true << QStringList { "A:1.1", "" };
    // Neither letter case, a tab before the value nor a blank behind it may hide the coding.
    QTest::newRow("chunked, other spelling") << QByteArray(
        "HTTP/1.1 200 OK\r\ntransfer-encoding:\tChunked \r\n\r\n5\r\nA:1.1\r\n0\r\n\r\n")
                                             << false << QStringList();
    QTest::newRow("gzip coded") << QByteArray(
        "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b\x08")
                                << false << QStringList();
    // "identity" names no coding, so the body is the list as it stands.
    QTest::newRow("identity is plain")
        << QByteArray("HTTP/1.0 200 OK\r\nTransfer-Encoding: identity\r\n\r\nA:1.1") << true
        << QStringList { "A:1.1" };
    // The field name has to match whole; this one merely ends in it.
    QTest::newRow("a header of another name")
        << QByteArray("HTTP/1.0 200 OK\r\nX-Transfer-Encoding: chunked\r\n\r\nA:1.1") << true
        << QStringList { "A:1.1" };
    // Behind a bare CR the framing field is not a line of its own.
    QTest::newRow("header lines ending in a bare CR, chunked")
        << QByteArray("HTTP/1.1 200 OK\rTransfer-Encoding: chunked\r\n\r\n"
                      "9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")
        << false << QStringList();
    // A bare carriage return in the header is enough to refuse the reply, even when no coding is
    // named.
    QTest::newRow("a bare CR inside a header line")
        << QByteArray("HTTP/1.0 200 OK\r\nX-A: 1\rX-B: 2\r\n\r\nA:1.1") << false << QStringList();
    // The real header and the chunk sizes would become list lines.
    QTest::newRow("100 Continue before a chunked reply")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")
        << false << QStringList();
    // A status line is one in any letter case.
    QTest::newRow("100 Continue in small letters before a chunked reply")
        << QByteArray("http/1.1 100 Continue\r\n\r\nhttp/1.1 200 OK\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n9\r\nkvxdesk:2\r\n4\r\n.1.0\r\n0\r\n\r\n")
        << false << QStringList();
    QTest::newRow("100 Continue in mixed letters before a plain reply")
        << QByteArray("Http/1.1 100 Continue\r\n\r\nhTTP/1.0 200 OK\r\n\r\nA:1.1") << false
        << QStringList();
    QTest::newRow("a status line in small letters is a status line")
        << QByteArray("http/1.0 200 OK\r\n\r\nA:1.1") << true << QStringList { "A:1.1" };
    // An interim status announces another reply, so what follows its header is not taken for the
    // list.
    QTest::newRow("an interim status alone")
        << QByteArray("HTTP/1.1 102 Processing\r\n\r\nA:1.1") << false << QStringList();
    QTest::newRow("a second status line where the body begins")
        << ok + "HTTP/1.0 200 OK\r\n\r\nA:1.1" << false << QStringList();
    QTest::newRow("a second status line in small letters where the body begins")
        << ok + "http/1.0 200 OK\r\n\r\nA:1.1" << false << QStringList();
    // Only the header decides about the coding. In the body the same words are an ordinary list
    // line.
    QTest::newRow("the name in the body is no header")
        << ok + "Transfer-Encoding: chunked\n"
        << true << QStringList { "Transfer-Encoding: chunked", "" };
}

// What is remembered is what was compared: read back as the next run reads
// the remembered list, it gives the same lines.
void TstVerprobeHelpers::readServerList()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, readable);
    QFETCH(QStringList, lines);
    // Both outputs start with old content, so that the rows with an unreadable reply show that
    // they are emptied and not merely left alone.
    std::vector<std::string> read { "left over" };
    std::string kept = "left over";
    QCOMPARE(verprobe::readServerList(reply.toStdString(), read, kept), readable);
    QCOMPARE(toList(read), lines);
    // The text to remember is rebuilt from the lines taken, joined by CR LF, and not copied from
    // the body. For an unreadable reply both are empty.
    QCOMPARE(QString::fromStdString(kept), lines.join(QStringLiteral("\r\n")));
    // Whatever the server sends, the remembered text stays small: the 2 allows for the CR LF of a
    // line, which gives at most 12 times 1,002 bytes.
    QVERIFY(kept.size()
            <= std::size_t(verprobe::serverListLines) * (verprobe::serverLineLimit + 2));
    if (readable) {
        std::vector<std::string> again;
        // 20 is more than the lines a list can have, so this reading drops none of them. Empty
        // text would come back as one empty line, hence the special case below.
        verprobe::splitLines(kept, '\n', again, 20);
        QCOMPARE(toList(again), lines.isEmpty() ? QStringList { "" } : lines);
    }
}

void TstVerprobeHelpers::requestText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("requested");

    // The address then ends behind the port, and the request must still name a path.
    QTest::newRow("no slash asks for the root") << ""
                                                << "/";
    QTest::newRow("path after the first slash") << "/list/versions.txt"
                                                << "/list/versions.txt";
    QTest::newRow("slash alone") << "/"
                                 << "/";
}

void TstVerprobeHelpers::requestText()
{
    QFETCH(QString, path);
    QFETCH(QString, requested);
    OneShotServer server([](int connection) {
        const std::string reply = "HTTP/1.0 200 OK\r\n\r\nA:1\n";
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::optional<std::string> reply;
    verprobe::setReceiveTimeout(5000);
    const int result = verprobe::fetchHostPath(host + path.toStdString(), reply);
    // The result counts the bytes of the whole reply, header included: 15 for the status line, 4
    // for the two line ends and 4 for "A:1\n".
    QCOMPARE(result, 23);
    QVERIFY(reply);
    QCOMPARE(QString::fromStdString(*reply), QStringLiteral("HTTP/1.0 200 OK\r\n\r\nA:1\n"));
    // request() waits for the server's thread, so the text is complete. The Host field repeats the
    // port as it stands in the address.
    QCOMPARE(QString::fromStdString(server.request()),
             QStringLiteral("GET %1 HTTP/1.0\r\nHost: %2\r\n\r\n")
                 .arg(requested, QString::fromStdString(host)));
}

void TstVerprobeHelpers::replySize_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("result");

    QTest::newRow("10,000 bytes whole") << 10000 << 10000;
    // A reply that fills the limit is still whole; the row with one byte more shows where it ends.
    QTest::newRow("exactly the limit") << int(verprobe::replyLimit) << int(verprobe::replyLimit);
    QTest::newRow("5 MB cut at the limit: no reply, not whole")
        << 5 * 1000 * 1000 << verprobe::replyNotWhole;
    QTest::newRow("one byte beyond the limit: no reply, not whole")
        << int(verprobe::replyLimit) + 1 << verprobe::replyNotWhole;
    // Nothing received gives 0, which is kept apart from replyNotWhole, where bytes came but not
    // all of them.
    QTest::newRow("closed without data") << 0 << 0;
}

void TstVerprobeHelpers::replySize()
{
    QFETCH(int, sent);
    QFETCH(int, result);
    OneShotServer server(
        [sent](int connection) { sendBytes(connection, static_cast<std::size_t>(sent)); });
    std::optional<std::string> reply;
    verprobe::setReceiveTimeout(5000);
    QCOMPARE(verprobe::fetchHostPath("127.0.0.1:" + std::to_string(server.port()) + "/v", reply),
             result);
    // A refused reply must leave nothing behind: for 0 and for replyNotWhole the size compared is
    // 0, otherwise it equals the result.
    QCOMPARE(reply ? int(reply->size()) : 0, std::max(result, 0));
    // The server sent nothing but the letter x, so any other byte would be one the download put
    // in.
    if (result > 0)
        QCOMPARE(reply->find_first_not_of('x'), std::string::npos);
}

void TstVerprobeHelpers::silentServerTimesOut()
{
    OneShotServer server([](int connection) {
        char byte;
        ::recv(connection, &byte, 1, 0); // held open until the client gives up
    });
    std::optional<std::string> reply;
    const int previous = verprobe::setReceiveTimeout(100);
    QElapsedTimer timer;
    timer.start();
    // No byte came at all, so the result is 0 and not replyNotWhole.
    QCOMPARE(verprobe::fetchHostPath("127.0.0.1:" + std::to_string(server.port()), reply), 0);
    QVERIFY(!reply);
    // The lower bound shows that the time-out was waited for, the upper one that neither the
    // deadline nor the server ended the call.
    QVERIFY2(timer.elapsed() >= 100 && timer.elapsed() < longWait,
             qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(verprobe::setReceiveTimeout(previous), 100);
}

void TstVerprobeHelpers::replyEnds_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("heldOpen");
    QTest::addColumn<QByteArray>("reply"); // empty: no reply, and bytes came: not whole

    // It stops within the second version: taken as a whole list, it would offer "2." for verprobe.
    const QByteArray partial("HTTP/1.0 200 OK\r\n\r\nkvxdesk:2.0.1\r\nverprobe:2.");
    QTest::newRow("stalled mid-line") << partial << true << QByteArray();
    // The same bytes are a whole reply here. The header names no length, so the server's close is
    // what marks the end.
    QTest::newRow("closed after the same bytes") << partial << false << partial;
    const QByteArray whole("HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\nName:2.1");
    // "Name:2.1" has the 8 bytes named, so the download must return while the connection is still
    // open.
    QTest::newRow("length reached, held open") << whole << true << whole;
    QTest::newRow("bytes beyond the length are dropped") << whole + "junk" << true << whole;
    // 8 bytes of 20 have come. The field is also written in small letters with two blanks, and
    // must be understood all the same.
    QTest::newRow("length not reached, held open")
        << QByteArray("HTTP/1.0 200 OK\r\ncontent-length:  20\r\n\r\nName:2.1") << true
        << QByteArray();
    // The length is 0, but the empty line that ends the header is missing, so it must not count
    // yet.
    QTest::newRow("header not complete, held open")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n") << true << QByteArray();
}

void TstVerprobeHelpers::replyEnds()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, heldOpen);
    QFETCH(QByteArray, reply);
    OneShotServer server([sent, heldOpen](int connection) {
        ::send(connection, sent.constData(), std::size_t(sent.size()), MSG_NOSIGNAL);
        char byte;
        // Without the wait the behaviour returns at once, and the server closes the connection
        // right after the bytes.
        if (heldOpen)
            ::recv(connection, &byte, 1, 0); // until the client gives up
    });
    // A reply cut short must wait out the time-out, so it is short; a whole
    // one must not, so there it lies beyond any hang the test would allow.
    // Short, but longer than the server thread may wait for a core on a
    // stalled machine before its first bytes go out: the time-out counts
    // from the request, and a row whose bytes came after it would find "no
    // reply" instead of a reply cut short.
    const int timeout = reply.isEmpty() ? 1500 : 600 * 1000;
    std::optional<std::string> received;
    const int previous = verprobe::setReceiveTimeout(timeout);
    QElapsedTimer timer;
    timer.start();
    const int result
        = verprobe::fetchHostPath("127.0.0.1:" + std::to_string(server.port()) + "/v", received);
    const qint64 elapsed = timer.elapsed();
    // Set back before the comparisons, which leave the function when they fail; the value may be
    // ten minutes here.
    verprobe::setReceiveTimeout(previous);
    QCOMPARE(result, reply.isEmpty() ? verprobe::replyNotWhole : reply.size());
    if (reply.isEmpty()) {
        QVERIFY(!received);
        // A stalled reply may be given up when the time-out is over, not earlier.
        QVERIFY2(elapsed >= timeout, qPrintable(QString::number(elapsed)));
    } else {
        QVERIFY(received);
        QCOMPARE(QByteArray::fromStdString(*received), reply);
        // A reply whose length is reached does not wait for the time-out.
        if (heldOpen)
            QVERIFY2(elapsed < timeout, qPrintable(QString::number(elapsed)));
    }
}

void TstVerprobeHelpers::completeLength_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("length"); // -1: not complete

    // The function gives the length of header and body together once both are there. Here the
    // header has not ended, so the 0 must not be trusted yet.
    QTest::newRow("no header end") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0") << -1;
    QTest::newRow("no length") << QByteArray("HTTP/1.0 200 OK\r\n\r\nA:1") << -1;
    QTest::newRow("empty body") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n") << 38;
    // The header has 38 bytes again, as the tab takes the place of the blank, and the body adds 3.
    QTest::newRow("other case, tab")
        << QByteArray("HTTP/1.0 200 OK\r\nCONTENT-LENGTH:\t3\r\n\r\nA:1") << 41;
    QTest::newRow("not a number") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3x\r\n\r\nA:1")
                                  << -1;
    // The number fits no integer type of 64 bits. It must count as not complete and not wrap round
    // to a small length.
    QTest::newRow("beyond the reply limit")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n") << -1;
    // With bare line feeds the header has 16 + 18 + 1 = 35 bytes, and the body of 3 makes 38.
    QTest::newRow("header lines ending in LF")
        << QByteArray("HTTP/1.0 200 OK\nContent-Length: 3\n\nA:1") << 38;
    // The same 38 bytes with a length of 4 would need 39.
    QTest::newRow("header lines ending in LF, length unmet")
        << QByteArray("HTTP/1.0 200 OK\nContent-Length: 4\n\nA:1") << -1;
    QTest::newRow("length in the body only")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\nContent-Length: 1\r\n\r\n") << -1;
}

void TstVerprobeHelpers::completeLength()
{
    QFETCH(QByteArray, data);
    QFETCH(int, length);
    const std::size_t found = verprobe::completeLength(data.toStdString());
    // The function reports "not complete" as npos, which the int column holds as -1.
    QCOMPARE(found == std::string::npos ? -1 : int(found), length);
}

void TstVerprobeHelpers::closedShortOfItsLength_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("whole");

    QTest::newRow("ten bytes of a hundred")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nkvxdesk:99") << false;
    // The body has 10 bytes. One missing byte is enough to refuse it, since the version might have
    // gone on.
    QTest::newRow("one byte short")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nkvxdesk:99") << false;
    // A length that can never be reached is not treated like a missing one: the close does not
    // make this reply whole.
    QTest::newRow("a length beyond the limit")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nA:1")
        << false;
    QTest::newRow("all it names") << QByteArray(
        "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nkvxdesk:99")
                                  << true;
    QTest::newRow("header lines ending in LF, ten bytes of a hundred")
        << QByteArray("HTTP/1.0 200 OK\nContent-Length: 100\n\nkvxdesk:99") << false;
    // The header has 17 + 25 + 2 = 44 bytes, so 1,048,576 bytes are sent in all. The length counts
    // the body alone, which is 44 bytes short of it.
    QTest::newRow("a stated length at the limit, the limit sent")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n")
            + QByteArray(1024 * 1024 - 44, 'x')
        << false;
    // Without a length there is nothing to fall short of.
    QTest::newRow("no length: the close ends it")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\nkvxdesk:99") << true;
}

// A server that closes the connection before the body reached the length
// its header names sent part of a list: nothing is handed on, as for a
// reply cut by a stall.
void TstVerprobeHelpers::closedShortOfItsLength()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, whole);
    OneShotServer server([sent](int connection) {
        ::send(connection, sent.constData(), std::size_t(sent.size()), MSG_NOSIGNAL);
    });
    std::optional<std::string> reply;
    const int previous = verprobe::setReceiveTimeout(5000);
    const int result
        = verprobe::fetchHostPath("127.0.0.1:" + std::to_string(server.port()) + "/v", reply);
    verprobe::setReceiveTimeout(previous);
    if (whole) {
        QCOMPARE(result, int(sent.size()));
        QVERIFY(reply);
        QCOMPARE(QByteArray::fromStdString(*reply), sent);
    } else {
        QCOMPARE(result, verprobe::replyNotWhole);
        QVERIFY(!reply);
    }
}

void TstVerprobeHelpers::unreachableAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("result");

    // A port nobody listens on: bound and released again.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the kernel choose a free one, and getsockname then tells which.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int freePort = ntohs(address.sin_port);
    ::close(listener);

    QTest::newRow("connection refused") << QStringLiteral("127.0.0.1:%1/v").arg(freePort) << -3;
    // The result is that of a failed connection, -3, and not the -2 of a host that could not be
    // made out.
    QTest::newRow("leading digit is never looked up") << "1nvalid.example.org/v" << -3;
    // -2 covers addresses that give no host and port to connect to: a bad port, an empty host or
    // one too long.
    QTest::newRow("port out of range") << "127.0.0.1:70000/v" << -2;
    QTest::newRow("port not a number") << "127.0.0.1:http/v" << -2;
    QTest::newRow("empty host") << "/v" << -2;
    QTest::newRow("host too long") << QString(2000, QLatin1Char('a')) + "/v" << -2;
    // The port is the one that refuses connections, yet the result is -4 and not -3: the length of
    // the request decides before the connection does.
    QTest::newRow("request too long")
        << QStringLiteral("127.0.0.1:%1/").arg(freePort) + QString(2000, QLatin1Char('p')) << -4;
}

void TstVerprobeHelpers::unreachableAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, result);
    // Filled beforehand, since a failed download has to empty the reply and not leave the caller
    // with an old one.
    std::optional<std::string> reply = std::string("stale");
    QCOMPARE(verprobe::fetchHostPath(address.toStdString(), reply), result);
    QVERIFY(!reply);
}

void TstVerprobeHelpers::tricklingServerEndsAtDeadline()
{
    // One byte now and then never lets the receive time-out strike.
    OneShotServer server([](int connection) {
        const std::string reply = "HTTP/1.0 200 OK\r\n\r\nName:2.1\n";
        // Starts again at the first byte after the last, so the server alone would never stop. The
        // failing send after the client's close ends the loop and lets the server's thread be
        // joined.
        for (std::size_t i = 0;; i = (i + 1) % reply.size()) {
            if (::send(connection, &reply[i], 1, MSG_NOSIGNAL) <= 0)
                return;
            // A byte every 50 ms is far below the receive time-out of 5 seconds set for this case,
            // and about 30 bytes arrive before the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const int receive = verprobe::setReceiveTimeout(5000);
    // The deadline counts from the request, so it must outlast the wait of
    // the server thread for a core on a stalled machine: a first byte after
    // it leaves "no reply" where the row means a reply cut short.
    const int deadline = verprobe::setDownloadDeadline(1500);
    std::optional<std::string> reply;
    QElapsedTimer timer;
    timer.start();
    const int result
        = verprobe::fetchHostPath("127.0.0.1:" + std::to_string(server.port()) + "/v", reply);
    const qint64 elapsed = timer.elapsed();
    verprobe::setReceiveTimeout(receive);
    // The 1500 returned shows that the download left the deadline as it was set; the earlier one
    // is put back.
    QCOMPARE(verprobe::setDownloadDeadline(deadline), 1500);
    QCOMPARE(result, verprobe::replyNotWhole);
    QVERIFY(!reply);
    // Ended by the deadline: not before it, and well before the shipped one could have passed.
    QVERIFY2(elapsed >= 1500 && elapsed < longWait, qPrintable(QString::number(elapsed)));
}

void TstVerprobeHelpers::floodingServerIsCutAtTheLimit_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("repeated");
    // One send carries 12,000 bytes here and 9,000 in the other row, so the limit is reached
    // quickly. In this row the header never ends, in the other the body does not.
    QTest::newRow("header lines without end")
        << QByteArray("HTTP/1.0 200 OK\r\n") << QByteArray("X-Warte: 1\r\n").repeated(1000);
    QTest::newRow("body without a length and without end")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << QByteArray("Name:2.1\n").repeated(1000);
}

// A server that sends as fast as the line takes is cut off at the reply's
// limit, at once and without waiting for the deadline; what it sent is no
// reply, for a cut list would be taken for a whole one.
void TstVerprobeHelpers::floodingServerIsCutAtTheLimit()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, repeated);
    OneShotServer server([head, repeated](int connection) {
        if (::send(connection, head.constData(), std::size_t(head.size()), MSG_NOSIGNAL) <= 0)
            return;
        // Runs until the client closes the connection and the send fails. MSG_NOSIGNAL keeps that
        // close from ending the test program.
        while (::send(connection, repeated.constData(), std::size_t(repeated.size()), MSG_NOSIGNAL)
               > 0) { }
    });
    // Far above the 5 seconds allowed at the end, so that a quick return cannot be the work of the
    // deadline.
    const int deadline = verprobe::setDownloadDeadline(20000);
    std::optional<std::string> reply;
    QElapsedTimer timer;
    timer.start();
    const int result
        = verprobe::fetchHostPath("127.0.0.1:" + std::to_string(server.port()) + "/v", reply);
    const qint64 elapsed = timer.elapsed();
    verprobe::setDownloadDeadline(deadline);
    QCOMPARE(result, verprobe::replyNotWhole);
    QVERIFY(!reply);
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void TstVerprobeHelpers::silentHostEndsAtConnectTimeout()
{
    // A listener that never accepts, its queue filled: the kernel drops
    // further attempts without an answer, like a host behind a firewall.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // A backlog of 0 keeps the queue as short as the kernel allows, so that few connections fill
    // it.
    QCOMPARE(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::vector<int> fillers;
    // More attempts than the queue holds. They do not block, because those that find it full get
    // no answer and would hold up the test itself.
    for (int i = 0; i < 4; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(filler, F_SETFL, O_NONBLOCK);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(filler);
    }
    // The first filler fills the queue once its handshake is done.
    pollfd first { fillers.front(), POLLOUT, 0 };
    // A socket becomes writable once its connection stands. Without this wait the download might
    // start before the queue is full and be let in.
    QCOMPARE(::poll(&first, 1, 10 * 1000), 1);

    const int connect = verprobe::setConnectTimeout(200);
    std::optional<std::string> reply;
    QElapsedTimer timer;
    timer.start();
    const int result = verprobe::fetchHostPath(
        "127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v", reply);
    const qint64 elapsed = timer.elapsed();
    // The limit is set back and the sockets are closed before the comparisons, so that a failure
    // leaves nothing behind for later cases.
    verprobe::setConnectTimeout(connect);
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
    // Silence gives the same result as a refused connection; the time taken tells them apart.
    QCOMPARE(result, -3);
    QVERIFY2(elapsed >= 200 && elapsed < longWait, qPrintable(QString::number(elapsed)));
}

void TstVerprobeHelpers::slowNameLookupCountsInTheBounds_data()
{
    QTest::addColumn<int>("connectMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::newRow("the connect time-out ends it") << 300 << 30000;
    // 0 sets no connect time-out of its own. If it meant "at once", the download would end long
    // before the 280 ms asked for below.
    QTest::newRow("the deadline ends it") << 0 << 300;
}

// A name server that answers late (a captive portal, a VPN gone): the
// lookup counts against the connect time-out and the deadline like a host
// that drops the attempt, and the download ends by them with no host found
// while the lookup still waits for its answer.
void TstVerprobeHelpers::slowNameLookupCountsInTheBounds()
{
    QFETCH(int, connectMs);
    QFETCH(int, deadlineMs);
    // Ready with a good reply, so a lookup that was answered after all would show up as a success
    // and not as another error.
    OneShotServer server([](int connection) {
        const std::string reply = "HTTP/1.0 200 OK\r\n\r\nA:1\n";
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    // Far beyond the bounds: the lookup answers only once the test lets it.
    KvxTest::SlowLookup::hold("slow-lookup.test", 120 * 1000);
    const int connect = verprobe::setConnectTimeout(connectMs);
    const int deadline = verprobe::setDownloadDeadline(deadlineMs);
    std::optional<std::string> reply;
    QElapsedTimer timer;
    timer.start();
    const int result = verprobe::fetchHostPath(
        "slow-lookup.test:" + std::to_string(server.port()) + "/versions.txt", reply);
    const qint64 elapsed = timer.elapsed();
    // Read before the release below, which lets the lookup finish and the count fall to 0.
    const int stillWaiting = KvxTest::SlowLookup::waiting();
    const int begun = KvxTest::SlowLookup::begun();
    verprobe::setConnectTimeout(connect);
    verprobe::setDownloadDeadline(deadline);
    KvxTest::SlowLookup::release();
    qInfo("%s: %lld ms", QTest::currentDataTag(), elapsed);
    QCOMPARE(begun, 1);
    // The result is that of an address without a usable host, as no answer came in time.
    QCOMPARE(result, -2);
    QVERIFY(!reply);
    // Ended by the bound, not by the answer.
    QCOMPARE(stillWaiting, 1);
    // A little under the 300 ms of both rows, to allow for timers that end slightly early.
    QVERIFY2(elapsed >= 280, qPrintable(QString::number(elapsed)));
    // The lookup left behind ends by itself once answered.
    QTRY_COMPARE(KvxTest::SlowLookup::waiting(), 0);
}

void TstVerprobeHelpers::terminalSafe_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");
    QTest::newRow("own line ends stay")
        << std::string("A\t 1\r\nB\n") << std::string("A\t 1\r\nB\n");
    // Alone, a carriage return would let "Name 9" overwrite the start of the line on a terminal.
    // It is taken out, while the one before a line feed stays.
    QTest::newRow("lone carriage return") << std::string("2.1\rName 9") << std::string("2.1Name 9");
    // The escape character is replaced by a question mark, so the rest of the sequence appears as
    // harmless text.
    QTest::newRow("C0 and DEL marked") << std::string("a\x1b[2Jb\x7f") << std::string("a?[2Jb?");
    // U+009B opens a control sequence like the escape character and is taken out with both its
    // bytes, as is U+0085. The literal is split because "\x9b31" would be read as one longer hex
    // number.
    QTest::newRow("C1 in UTF-8") << std::string("a\xc2\x9b"
                                                "31mb\xc2\x85")
                                 << std::string("a31mb");
    // The same control as one byte, as a terminal without UTF-8 would take it.
    QTest::newRow("C1 as a single byte") << std::string("a\x9b"
                                                        "31m")
                                         << std::string("a31m");
    // The second byte of the euro sign, 0x82, lies in the range of the C1 controls. Inside a
    // letter it must stay, so bytes cannot be judged one by one.
    QTest::newRow("letters beyond ASCII stay") << std::string("\xc3\xa4\xc2\xa0\xe2\x82\xac")
                                               << std::string("\xc3\xa4\xc2\xa0\xe2\x82\xac");
    // Not valid UTF-8 on its own, but above the C1 range, so it is kept.
    QTest::newRow("Latin-1 letter stays") << std::string("\xe4") << std::string("\xe4");
}

void TstVerprobeHelpers::terminalSafe()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);
    QCOMPARE(verprobe::terminalSafe(text), expected);
}

void TstVerprobeHelpers::usableHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("usable");
    QTest::newRow("name") << "updates.example.org" << true;
    QTest::newRow("name and port") << "updates.example.org:8080" << true;
    QTest::newRow("IPv4 and port") << "127.0.0.1:5000" << true;
    QTest::newRow("IPv6 in brackets") << "[::1]:5000" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("path behind") << "updates.example.org/x" << false;
    QTest::newRow("user before") << "user@updates.example.org" << false;
    QTest::newRow("blank") << "updates example.org" << false;
    QTest::newRow("port not a number") << "updates.example.org:http" << false;
    // Ports run from 1 to 65535; the rows below hold the upper end from both sides.
    QTest::newRow("port 0") << "updates.example.org:0" << false;
    QTest::newRow("port too large") << "updates.example.org:65536" << false;
    QTest::newRow("port 99999") << "updates.example.org:99999" << false;
    QTest::newRow("port 65535") << "updates.example.org:65535" << true;
    QTest::newRow("port with leading zeros") << "updates.example.org:00080" << true;
    // The value would be 80, yet more than five digits are refused, while "00080" just above is
    // accepted.
    QTest::newRow("six digits") << "updates.example.org:000080" << false;
    QTest::newRow("colon without port") << "updates.example.org:" << false;
    QTest::newRow("dot at the end") << "updates." << false;
    QTest::newRow("open bracket") << "[::1" << false;
}

// The update page is made only of a host the build names and that is one;
// "Update..." opens nothing else. The configure warns of the very hosts the
// programs refuse.
void TstVerprobeHelpers::usableHost()
{
    QFETCH(QString, host);
    QFETCH(bool, usable);
    QCOMPARE(verprobe::usableHost(host.toStdString()), usable);
    QProcess configure;
    // Runs the configure's own check as a script for the same host, so that the two rules cannot
    // drift apart. The definition has to stand before -P, or the script would not see it.
    // KVX_SOURCE_DIR must be set in the environment for the script to be found.
    configure.start(
        QStringLiteral(KVX_CMAKE_COMMAND),
        { QStringLiteral("-DKVX_CHECK_HOST=") + host, QStringLiteral("-P"),
          qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/cmake/KvxUsableHost.cmake") });
    QVERIFY(configure.waitForFinished(30000));
    // The script answers with its exit code: 0 for a usable host, anything else for a refused one.
    QCOMPARE(configure.exitStatus() == QProcess::NormalExit && configure.exitCode() == 0, usable);
    for (int language :
         { verprobe::LanguageGerman, verprobe::LanguageEnglish, verprobe::LanguageSpanish }) {
        const std::string edition = verprobe::editionHost(language);
        const std::string page = verprobe::updatePageUrl(language);
        // The page is empty exactly when the edition's host is unusable. This holds whatever hosts
        // the build names, so the test needs no fixed ones.
        QCOMPARE(page.empty(), !verprobe::usableHost(edition));
        if (!page.empty())
            QCOMPARE(page, "http://" + edition + "/update.php");
    }
}

// Run by storedLanguageFallbacks: prints the language code kvxdesk reads
// and the one the checker reads (0 for none), from this process's
// environment and working directory.
static int probeStoredLanguage(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Both names must be set before the settings object is made: it builds the paths of its files
    // from them.
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    // As kvxdesk starts: before its first settings object.
    CWjSettings::keepToPlainFiles();
    const int kvxdesk = KVXLanguage::chosenLanguage(QSettings());
    verprobe::LinuxPlatform platform;
    const std::optional<std::int32_t> checker = platform.storedLanguage();
    // No line end follows, because settingsNotPlainAreSkipped compares the output as a whole.
    std::printf("%d %d", kvxdesk, checker ? int(*checker) : 0);
    return 0;
}

int main(int argc, char *argv[])
{
    // Asked before anything else, so that the probe builds its own application object and runs no
    // tests.
    if (qEnvironmentVariableIsSet("KVX_LANGUAGE_PROBE"))
        return probeStoredLanguage(argc, argv);
    QCoreApplication application(argc, argv);
    TstVerprobeHelpers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_verprobehelpers.moc"
