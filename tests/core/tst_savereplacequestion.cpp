// The save dialog's "replace?" question is the program's own: a name typed
// into the real save dialog over a file that is there already brings the
// program's question (which a test answers and which holds early keys),
// never the dialog's own box; "Nein" goes back to the dialog, "Ja" takes
// the name, and a new name or the caller's DontConfirmOverwrite asks nothing.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Types the name into the file dialog once it is up and accepts it, once for
// each dialog that comes (a "Nein" brings it back); a dialog that comes more
// often than the names given is cancelled. Counts the dialogs met.
class DialogTypist : public QObject
{
public:
    DialogTypist(QStringList names)
        : m_names(std::move(names))
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, [this] { look(); });
        m_poll.start();
    }

    int dialogsMet() const { return m_met; }
    // A box of Qt's own came up over the dialog.
    bool qtsOwnBox() const { return m_qtsOwnBox; }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // The program's boxes go to the responder; one shown is Qt's.
            m_qtsOwnBox = true;
            box->done(QMessageBox::Yes);
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || dialog == m_done)
            return;
        // Typed into once it has settled, as a user reads it first: it fills
        // its name field from the folder it lists.
        if (dialog != m_current) {
            m_current = dialog;
            return;
        }
        m_done = dialog;
        ++m_met;
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (m_names.isEmpty() || !name) {
            dialog->reject();
            return;
        }
        name->setText(m_names.takeFirst());
        // As its "Speichern" button does.
        static_cast<QDialog *>(dialog)->accept();
    }

    QStringList m_names;
    QTimer m_poll;
    QPointer<QFileDialog> m_current;
    QPointer<QFileDialog> m_done;
    int m_met = 0;
    bool m_qtsOwnBox = false;
};

} // namespace

class TstSaveReplaceQuestion : public QObject
{
    Q_OBJECT

private slots:
    void replaceIsAskedByTheProgram_data();
    void replaceIsAskedByTheProgram();
};

void TstSaveReplaceQuestion::replaceIsAskedByTheProgram_data()
{
    QTest::addColumn<bool>("withSuffix"); // the overload that adds a suffix
    QTest::addColumn<QString>("typed"); // names typed, one per dialog
    QTest::addColumn<int>("answer"); // to the program's question
    QTest::addColumn<bool>("callerConfirms"); // DontConfirmOverwrite given
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("chosen");

    for (bool withSuffix : { false, true }) {
        const QString how = withSuffix ? QStringLiteral(", suffix added") : QString();
        QTest::newRow(qPrintable(QStringLiteral("existing, Ja") + how))
            << withSuffix << "bau.wj2" << int(QMessageBox::Yes) << false << 1 << 1 << "bau.wj2";
        QTest::newRow(qPrintable(QStringLiteral("existing, Nein, then a new name") + how))
            << withSuffix << "bau.wj2|neu.wj2" << int(QMessageBox::No) << false << 1 << 2
            << "neu.wj2";
        QTest::newRow(qPrintable(QStringLiteral("existing, Nein, then cancelled") + how))
            << withSuffix << "bau.wj2" << int(QMessageBox::No) << false << 1 << 2 << "";
        QTest::newRow(qPrintable(QStringLiteral("a new name") + how))
            << withSuffix << "neu.wj2" << int(QMessageBox::No) << false << 0 << 1 << "neu.wj2";
        QTest::newRow(qPrintable(QStringLiteral("the caller asks itself") + how))
            << withSuffix << "bau.wj2" << int(QMessageBox::No) << true << 0 << 1 << "bau.wj2";
    }
}

void TstSaveReplaceQuestion::replaceIsAskedByTheProgram()
{
    QFETCH(bool, withSuffix);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, callerConfirms);
    QFETCH(int, questions);
    QFETCH(int, dialogs);
    QFETCH(QString, chosen);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile existing(folder.filePath(QStringLiteral("bau.wj2")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("alt");
    existing.close();

    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    DialogTypist typist(typed.split(QLatin1Char('|')));
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if (callerConfirms)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString caption = QStringLiteral("Speichern unter");
    const QString filter = QStringLiteral("Werkjournal (*.wj2)");
    const QString result = withSuffix
        ? KVXFileDialog::getSaveFileName(nullptr, caption, folder.path(), filter,
                                         QStringLiteral("wj2"), options)
        : KVXFileDialog::getSaveFileName(nullptr, caption, folder.path(), filter, nullptr, options);

    QVERIFY2(!typist.qtsOwnBox(), "the dialog asked with a box of its own");
    QCOMPARE(typist.dialogsMet(), dialogs);
    QCOMPARE(boxes.requests().size(), questions);
    if (questions > 0) {
        const KVXMessage::Request &asked = boxes.requests().first();
        QCOMPARE(asked.icon, QMessageBox::Question);
        QCOMPARE(asked.defaultButton, QMessageBox::No);
        QCOMPARE(asked.textFormat, Qt::PlainText);
        QVERIFY2(asked.text.contains(QStringLiteral("bau.wj2")), qPrintable(asked.text));
    }
    QCOMPARE(result, chosen.isEmpty() ? QString() : folder.filePath(chosen));
    // Asking wrote nothing.
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("alt"));
}

QTEST_MAIN(TstSaveReplaceQuestion)
#include "tst_savereplacequestion.moc"
