// The graphical form of the checker's dialogs, driven with the checker's own
// dialog procedures: the texts they put in, what the buttons, Esc and the
// close box leave in the state files, and keys typed for another window as a
// notice comes up.
#include "linuxplatform.h"
#include "qtdialogform.h"
#include "verprobe.h"

#include "oneshotserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class RecordingPlatform : public verprobe::Platform
{
public:
    std::string programFolder() override { return "."; }
    std::optional<std::int32_t> storedLanguage() override { return std::nullopt; }
    int download(const std::string &, int, std::optional<std::string> &) override { return 0; }
    void openPage(const std::string &url) override { opened.push_back(url); }
    int showDialog(int, const verprobe::DialogProc &) override { return 0; }
    std::vector<std::string> opened;
};

// What the dialog told once it was on the screen (kvxdesk learns from it
// that a notice holds the keyboard).
int shownCalls = 0;
bool shownWhileVisible = false;
void noticeShown()
{
    ++shownCalls;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(window) && window->isVisible())
            shownWhileVisible = true;
    }
}

// The shipped platform (program folder, download, settings) with the
// graphical form compiled in and the update page recorded.
class GraphicalPlatform : public verprobe::LinuxPlatform
{
public:
    explicit GraphicalPlatform(std::string folder)
        : m_folder(std::move(folder))
    {
    }
    std::string programFolder() override { return m_folder; }
    void openPage(const std::string &url) override { opened.push_back(url); }
    int showDialog(int dialog, const verprobe::DialogProc &proc) override
    {
        results.push_back(
            verprobeShowGraphicalDialog(verprobe::dialogTemplate(dialog), &proc, &noticeShown));
        return results.back();
    }
    std::vector<std::string> opened;
    std::vector<int> results;

private:
    std::string m_folder;
};

QString fileText(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<none>");
    return QString::fromUtf8(file.readAll());
}

QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TstVerprobeDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void texts();
    void aboveTheProgram_data();
    void aboveTheProgram();
    void keysTypedAsNoticeOpens_data();
    void keysTypedAsNoticeOpens();
    void updateWithoutAPageSaysSoInABox();

private:
    // Shows the dialog with its procedure; act runs once it is on screen.
    int show(int id, verprobe::RunState &state, const std::function<void(QDialog *)> &act);

    QTemporaryDir *m_dir = nullptr;
    QString m_previous;
};

void TstVerprobeDialogs::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TstVerprobeDialogs::cleanup()
{
    QDir::setCurrent(m_previous);
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

int TstVerprobeDialogs::show(int id, verprobe::RunState &state,
                             const std::function<void(QDialog *)> &act)
{
    const verprobe::DialogProc proc
        = [&state, id](verprobe::DialogWindow &d, verprobe::DialogEvent e, int c) {
              if (id == verprobe::DialogUpdates)
                  verprobe::updatesDialogProc(state, d, e, c);
              else if (id == verprobe::DialogErrors)
                  verprobe::errorsDialogProc(state, d, e, c);
              else
                  verprobe::upToDateDialogProc(state, d, e, c);
          };
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        acted = true;
        act(dialog);
        // Whatever the actions left open is closed so that no test hangs.
        if (dialog->isVisible())
            dialog->done(-7);
    });
    shownCalls = 0;
    shownWhileVisible = false;
    const int result
        = verprobeShowGraphicalDialog(verprobe::dialogTemplate(id), &proc, &noticeShown);
    [&] { QVERIFY(acted); }();
    return result;
}

void TstVerprobeDialogs::answers_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("pageOpened");

    const QString known = QStringLiteral("versions_known.txt");
    QTest::newRow("updates: tick, Update")
        << 101 << true << QStringList { "tick", "&Update..." } << known << "Name:2.1\r\n"
        << true;
    QTest::newRow("updates: tick, Esc")
        << 101 << true << QStringList { "tick", "esc" } << known << "Name:2.1\r\n"
        << false;
    QTest::newRow("updates: tick, close box")
        << 101 << true << QStringList { "tick", "close" } << known << "<none>" << false;
    QTest::newRow("updates: Cancel unticked")
        << 101 << true << QStringList { "&Cancel" } << known << "<none>" << false;
    QTest::newRow("errors: Esc does nothing, tick, OK")
        << 102 << true << QStringList { "esc", "open?", "tick", "OK" } << "msg1.txt"
        << "no messages" << false;
    QTest::newRow("errors: OK unticked deletes")
        << 102 << true << QStringList { "OK" } << "msg1.txt"
        << "<none>" << false;
    QTest::newRow("up to date: tick, close box")
        << 103 << true << QStringList { "tick", "close" } << "msg2.txt"
        << "before" << false;
    QTest::newRow("up to date: tick, OK")
        << 103 << true << QStringList { "tick", "OK" } << "msg2.txt"
        << "no messages" << false;
    QTest::newRow("up to date interactive: OK leaves the file")
        << 103 << false << QStringList { "OK" } << "msg2.txt"
        << "before" << false;
}

void TstVerprobeDialogs::answers()
{
    QFETCH(int, dialog);
    QFETCH(bool, automatic);
    QFETCH(QStringList, actions);
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(bool, pageOpened);

    if (file != QLatin1String("versions_known.txt")) {
        QFile before(file);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("before");
    }
    RecordingPlatform platform;
    verprobe::RunState state;
    state.platform = &platform;
    state.automatic = automatic;
    state.updateList = "Name\t 2.0\t Update: 2.1\r\n";
    state.errorText = "- Es wurde keine Internet-Verbindung gefunden.\r\n";
    state.keptServerList = "Name:2.1\r\n";
    state.updatePage = "http://de.example.org/update.php";

    QStringList failures;
    show(dialog, state, [&](QDialog *window) {
        for (const QString &action : actions) {
            if (action == QLatin1String("tick")) {
                window->findChild<QCheckBox *>()->click();
            } else if (action == QLatin1String("esc")) {
                // A key reaches a notice only once it has been seen.
                QTRY_VERIFY(window->property("verprobeKeysTaken").toBool());
                QTest::keyClick(window, Qt::Key_Escape);
            } else if (action == QLatin1String("close")) {
                window->close();
            } else if (action == QLatin1String("open?")) {
                if (!window->isVisible())
                    failures << QStringLiteral("closed by Esc");
            } else if (QPushButton *b = button(window, action)) {
                b->click();
            } else {
                failures << QStringLiteral("no button ") + action;
            }
        }
        if (window->isVisible())
            failures << QStringLiteral("still open");
    });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1String(", "))));
    QCOMPARE(fileText(file), content);
    QCOMPARE(platform.opened.size(), std::size_t(pageOpened ? 1 : 0));
}

void TstVerprobeDialogs::texts()
{
    RecordingPlatform platform;
    verprobe::RunState state;
    state.platform = &platform;
    state.language = verprobe::LanguageSpanish;
    state.updateList = "A\t 1\t Update: 2\r\nB\t 1\t Update: 3\r\n";
    state.errorText = "- El servidor no está disponible.\r\n";

    struct Seen
    {
        QString title, box, list, text;
        bool boxVisible = false;
        QSize size;
    };
    auto look = [](QDialog *window, Seen &seen) {
        seen.title = window->windowTitle();
        seen.size = window->size();
        auto *box = window->findChild<QCheckBox *>();
        seen.box = box->text();
        seen.boxVisible = box->isVisible();
        for (auto *edit : window->findChildren<QPlainTextEdit *>()) {
            if (edit->geometry().height() > window->height() / 4)
                seen.list = edit->toPlainText();
            else
                seen.text = edit->toPlainText();
        }
        if (auto *line = window->findChild<QLineEdit *>())
            seen.text = line->text();
    };

    for (bool automatic : { false, true }) {
        state.automatic = automatic;
        Seen updates, errors, upToDate;
        show(101, state, [&](QDialog *w) { look(w, updates); });
        show(102, state, [&](QDialog *w) { look(w, errors); });
        show(103, state, [&](QDialog *w) { look(w, upToDate); });

        QCOMPARE(updates.title, QStringLiteral("Tarnholm Update"));
        QCOMPARE(updates.list, QStringLiteral("A\t 1\t Update: 2\nB\t 1\t Update: 3\n"));
        QCOMPARE(errors.list.trimmed(), QStringLiteral("- El servidor no está disponible."));
        QCOMPARE(errors.text,
                 QStringLiteral("La prueba de actualizaciones falló por los siguientes errores:"));
        QCOMPARE(upToDate.text, QStringLiteral("Su programa está en el último estado."));
        for (const Seen *seen : { &updates, &errors, &upToDate }) {
            QCOMPARE(seen->box, QStringLiteral("&No mostrar este aviso de nuevo"));
            QCOMPARE(seen->boxVisible, automatic);
        }
        // Proportions of the templates: 273 x 170, 285 x 126 and 268 x 90 units.
        QVERIFY(updates.size.height() > errors.size.height());
        QVERIFY(errors.size.height() > upToDate.size.height());
        QVERIFY(errors.size.width() > upToDate.size.width());
    }
}

void TstVerprobeDialogs::aboveTheProgram_data()
{
    QTest::addColumn<int>("dialog");
    QTest::newRow("updates") << int(verprobe::DialogUpdates);
    QTest::newRow("errors") << int(verprobe::DialogErrors);
    QTest::newRow("up to date") << int(verprobe::DialogUpToDate);
}

// The checker starts beside kvxdesk, whose main window comes up and takes
// the front while the checker still asks its server: each notice opens as
// the active window and asks to stay above the other windows, so that the
// main window cannot cover it. It tells once it is on the screen, not
// before: kvxdesk holds the keys from then on.
void TstVerprobeDialogs::aboveTheProgram()
{
    QFETCH(int, dialog);
    QWidget program;
    program.setWindowTitle(QStringLiteral("Werkjournal"));
    program.resize(800, 600);
    program.show();
    program.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&program));

    RecordingPlatform platform;
    verprobe::RunState state;
    state.platform = &platform;
    state.automatic = true;
    state.updateList = "Name\t 2.0\t Update: 2.1\r\n";
    state.errorText = "- Es wurde keine Internet-Verbindung gefunden.\r\n";
    bool onTop = false;
    bool active = false;
    show(dialog, state, [&](QDialog *window) {
        onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        active = QTest::qWaitForWindowActive(window, 2000);
    });
    QVERIFY(onTop);
    QVERIFY(active);
    // Told once, and only when it could be seen.
    QCOMPARE(shownCalls, 1);
    QVERIFY(shownWhileVisible);
}

void TstVerprobeDialogs::keysTypedAsNoticeOpens_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("the menu's check") << QString();
    QTest::newRow("the check at the start") << QStringLiteral("-s");
}

// The user types into the program ("k1 k2 ... k12", a key every 250 ms)
// while the check runs against a local server; its notice comes up in the
// middle and takes the keyboard. None of the keys answers it, though the
// blank is the key of its focused "Update..." button and Enter of its
// default one; nor is the update page opened. Once the keyboard has been
// still for a second, Enter answers it as usual.
void TstVerprobeDialogs::keysTypedAsNoticeOpens()
{
    QFETCH(QString, commandLine);
    // The version list names a newer version of "Name", after a pause.
    KvxTest::OneShotServer server([](int connection) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                                  "Name:2.1\r\n";
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    {
        QFile config(m_dir->filePath(QStringLiteral("config.txt")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("127.0.0.1:%1/versions.txt\nWerkjournal\n2.0\n")
                         .arg(server.port())
                         .toUtf8());
        QFile versions(m_dir->filePath(QStringLiteral("versions.txt")));
        QVERIFY(versions.open(QIODevice::WriteOnly));
        versions.write("Name:2.0\n");
    }
    GraphicalPlatform platform(QDir(m_dir->path()).absolutePath().toStdString());

    QLineEdit program;
    program.setWindowTitle(QStringLiteral("Werkjournal"));
    program.show();
    program.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&program));

    int typed = 0;
    bool checkStarted = false;
    bool ran = false;
    QStringList reached;
    bool openWhenTypingEnded = false;
    std::size_t pagesWhenTypingEnded = 0;
    bool answered = false;
    QTimer typing;
    typing.setInterval(250);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            return;
        ++typed;
        reached << (target->window() == &program ? QStringLiteral("program")
                                                 : QStringLiteral("notice"));
        QTest::keyClicks(target, QStringLiteral("k%1").arg(typed));
        QTest::keyClick(target, typed % 4 == 0 ? Qt::Key_Return : Qt::Key_Space);
        // Three keys reach the program before the check starts, however
        // late the machine hands out the ticks.
        if (!checkStarted && reached.count(QStringLiteral("program")) == 3) {
            checkStarted = true;
            QTimer::singleShot(0, [&] {
                verprobe::run(commandLine.toStdString(), platform);
                ran = true;
            });
        }
        // Typing goes on until the notice has had a blank and a Return.
        if ((typed < 12 || reached.count(QStringLiteral("notice")) < 4) && typed < 60)
            return;
        typing.stop();
        auto *notice = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        openWhenTypingEnded = notice && notice->isVisible();
        pagesWhenTypingEnded = platform.opened.size();
        if (!notice)
            return;
        // A second and more without a key: now the notice takes one. Its
        // own quiet timer says when; the test waits for that, not for time.
        auto *waitForQuiet = new QTimer(notice);
        waitForQuiet->setInterval(20);
        QElapsedTimer quiet;
        quiet.start();
        QObject::connect(waitForQuiet, &QTimer::timeout, notice, [=, &answered]() mutable {
            answered = notice->property("verprobeKeysTaken").toBool();
            if (!answered && quiet.elapsed() < 20000)
                return;
            waitForQuiet->stop();
            // A build without a usable update host says so in a box over
            // the notice, answered as the notice was, once it is up.
            auto *answerBox = new QTimer(QCoreApplication::instance());
            answerBox->setInterval(20);
            QObject::connect(answerBox, &QTimer::timeout, [answerBox, notice] {
                auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (box && box != notice && box->property("verprobeKeysTaken").toBool()) {
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
                    answerBox->deleteLater();
                } else if (!box) {
                    answerBox->deleteLater();
                }
            });
            // Started first: the notice's Return opens the box and runs it
            // before the click returns.
            answerBox->start();
            QTest::keyClick(notice->focusWidget() ? notice->focusWidget() : notice, Qt::Key_Return);
        });
        waitForQuiet->start();
    });
    // Whatever happens, no dialog is left to hang the test.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->done(-7);
    });
    rescue.start(20000);

    typing.start();
    QTRY_VERIFY_WITH_TIMEOUT(ran, 60000);

    QVERIFY2(reached.contains(QStringLiteral("program")), qPrintable(reached.join(' ')));
    QVERIFY2(reached.contains(QStringLiteral("notice")), qPrintable(reached.join(' ')));
    QVERIFY(program.text().startsWith(QStringLiteral("k1 k2 k3")));
    QVERIFY(openWhenTypingEnded);
    QCOMPARE(pagesWhenTypingEnded, std::size_t(0));
    QVERIFY(answered);
    const std::string page = verprobe::updatePageUrl(verprobe::LanguageGerman);
    QCOMPARE(platform.results,
             page.empty() ? std::vector<int>({ verprobe::IdOk, verprobe::IdOk })
                          : std::vector<int>({ verprobe::IdOk }));
    QCOMPARE(platform.opened,
             page.empty() ? std::vector<std::string>() : std::vector<std::string>({ page }));
}

// A build that names no usable update host: "Update..." opens nothing and
// says why in a box over the list, not only on standard error, which a
// checker started by kvxdesk has nowhere to show.
void TstVerprobeDialogs::updateWithoutAPageSaysSoInABox()
{
    class BoxPlatform : public RecordingPlatform
    {
    public:
        int showDialog(int dialog, const verprobe::DialogProc &proc) override
        {
            shown.push_back(dialog);
            QTimer::singleShot(0, [this] {
                auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                for (auto *edit : box->findChildren<QPlainTextEdit *>())
                    text += edit->toPlainText();
                if (QPushButton *ok = button(box, QStringLiteral("OK")))
                    ok->click();
                if (box->isVisible())
                    box->done(-7);
            });
            return verprobeShowGraphicalDialog(verprobe::dialogTemplate(dialog), &proc,
                                               &noticeShown);
        }
        std::vector<int> shown;
        QString text;
    };
    BoxPlatform platform;
    verprobe::RunState state;
    state.platform = &platform;
    state.updateList = "Name\t 2.0\t Update: 2.1\r\n";
    state.updatePage.clear();
    show(verprobe::DialogUpdates, state, [&](QDialog *window) {
        button(window, QStringLiteral("&Update..."))->click();
        QVERIFY(!window->isVisible());
    });
    QCOMPARE(platform.shown, std::vector<int> { verprobe::DialogNoServer });
    QCOMPARE(platform.text,
             QStringLiteral(
                 "Für diese Ausgabe des Programms ist kein nutzbarer Update-Server eingerichtet."));
    QVERIFY(platform.opened.empty());
}

QTEST_MAIN(TstVerprobeDialogs)
#include "tst_verprobedialogs.moc"
