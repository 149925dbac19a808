// Documents attached to cells: copies beside the document under a running
// number, opening through the opener only, and names that must not reach
// files outside the attachment folder.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxopener.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxfilelineedit.h"
#include "widgets/kvxitemdelegate.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

// Drives the attachment field as a user would, by its buttons and keys, against a real document
// saved in a temporary folder. Recorders take the place of message boxes, the file chooser and the
// program that opens files, so a test queues an answer, clicks, and then reads what was asked.
// Each test starts with a document saved as Projekt.wj2, whose attachments and their counter lie
// in Projekt_files beside it. Removed copies are deleted only when the document is saved, so tests
// about removal end with a save and a look at the folder.
class TstAttachments : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void attachCopiesUnderARunningNumber();
    void counterEdgeCases_data();
    void counterEdgeCases();
    void counterNameHoldsNoFile_data();
    void counterNameHoldsNoFile();
    void copyKeepsTheSourcesAccess_data();
    void copyKeepsTheSourcesAccess();
    void takenCopyNameIsPassedOver_data();
    void takenCopyNameIsPassedOver();
    void chooserLeavesOutTheProgramsOwnFiles_data();
    void chooserLeavesOutTheProgramsOwnFiles();
    void unsavedDocumentAsksToSave();
    void foreignNamesReachNothing_data();
    void foreignNamesReachNothing();
    void removedCopyGoesAtSaveWhenUnnamed();
    void cellFieldWorksOnItsOwnDocument();
    void buttonsSeenAndReachedByKeys();
    void narrowFieldShowsStartAndEnd();

private:
    QString makeFile(const QString &name, const QByteArray &bytes = "content");
    // The folder's name follows from the document's: Projekt.wj2 gives Projekt_files. It must
    // change together with the name init saves under, and it does not exist before the first
    // attachment unless a test makes it.
    QString folder() const { return m_dir->filePath(QStringLiteral("Projekt_files")); }
    QString attach(KVXFileLineEdit &field, const QString &source);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXFileDialog::Recorder> m_files;
    std::unique_ptr<KVXDocument> m_document;
    // Filled by the opener recorder set in init, so an empty list means that no file was passed on
    // to be opened.
    QList<QUrl> m_opened;
    // What setRecorder returned in init, kept so that cleanup can put it back.
    KVXOpener::Recorder m_previousOpener;
};

// The recorders are in place before the document is made, so a box raised by newDocument or save
// is recorded too. The save matters: attaching needs a document that already has a path, as
// unsavedDocumentAsksToSave shows.
void TstAttachments::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
    m_files = std::make_unique<KVXFileDialog::Recorder>();
    m_opened.clear();
    // The function holds this, so it must be replaced before the test object goes; cleanup does
    // that. Returning true reports the file as opened.
    m_previousOpener = KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(m_dir->filePath(QStringLiteral("Projekt.wj2")))));
}

// Takes things down in the reverse order: the document is closed while the recorders can still
// catch a message, and the folder goes last because the document's files lie in it.
void TstAttachments::cleanup()
{
    KvxTest::shown(m_document->close());
    m_document.reset();
    KVXOpener::setRecorder(m_previousOpener);
    m_files.reset();
    m_messages.reset();
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    m_dir.reset();
}

// Sources lie under "source/", apart from the document's folder. The name may hold folders of its
// own: "other/Plan.pdf" gives a second Plan.pdf beside the first. Returns an empty path if the
// file cannot be opened.
QString TstAttachments::makeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("source/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    file.close();
    return path;
}

// The answer is queued before the click, because the click runs the chooser and the copying to
// their end. Returns the field's text afterwards: the copy's name, or for a new field an empty
// text when nothing was attached.
QString TstAttachments::attach(KVXFileLineEdit &field, const QString &source)
{
    m_files->queueAnswer(source);
    field.chooseButton()->click();
    return field.text();
}

// One counter serves the whole folder, not each name: the four sources become 00001 to 00004
// although only two of them share a name.
void TstAttachments::attachCopiesUnderARunningNumber()
{
    const QString plan = makeFile(QStringLiteral("Plan.pdf"), "%PDF-1.4 plan");
    // An attached program must not become runnable by opening it.
    QFile::setPermissions(plan,
                          QFile::permissions(plan) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                              | QFileDevice::ExeOther);
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.show();
    // Saving and setting up may have left a mark, so it is cleared to make the check below speak
    // of the attaching alone.
    clearDocumentModified();
    QCOMPARE(attach(field, plan), QStringLiteral("Plan_00001.pdf"));
    QVERIFY(KVXDocumentModified::isMarked());
    QVERIFY(field.openButton()->isVisible());
    QVERIFY(field.removeButton()->isVisible());
    QVERIFY(!field.chooseButton()->isVisible());
    const QString copy = folder() + QStringLiteral("/Plan_00001.pdf");
    QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(QFile::permissions(copy)
                 & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QFile counter(folder() + QStringLiteral("/counter.txt"));
    QVERIFY(counter.open(QIODevice::ReadOnly));
    // The counter is stored as QDataStream writes a QString: a length in bytes, four bytes long,
    // then the text in UTF-16. Here that is a length of 2 and the digit 1, the last number used.
    QCOMPARE(counter.readAll(), QByteArray::fromHex("000000020031"));
    counter.close();

    KVXFileLineEdit second(m_document.get(), nullptr, false);
    QCOMPARE(attach(second, makeFile(QStringLiteral("other/Plan.pdf"))),
             QStringLiteral("Plan_00002.pdf"));
    KVXFileLineEdit third(m_document.get(), nullptr, false);
    // A source without a suffix still gets the dot after its number.
    QCOMPARE(attach(third, makeFile(QStringLiteral("Liste"))), QStringLiteral("Liste_00003."));
    // Placeholders in the user's own name stay text.
    KVXFileLineEdit fourth(m_document.get(), nullptr, false);
    QCOMPARE(attach(fourth, makeFile(QStringLiteral("Aufmaß %1 100%2.xlsx"))),
             QStringLiteral("Aufmaß %1 100%2_00004.xlsx"));
    QVERIFY(QFileInfo::exists(folder() + QStringLiteral("/Aufmaß %1 100%2_00004.xlsx")));

    field.openButton()->click();
    // The address is that of the copy in the attachment folder, not of the file the user chose.
    QCOMPARE(m_opened, QList<QUrl>({ QUrl::fromLocalFile(copy) }));
    QVERIFY(m_messages->requests().isEmpty());
}

void TstAttachments::counterEdgeCases_data()
{
    QTest::addColumn<QByteArray>("counter");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    // Five digits are the least width, not a limit: the stored text is 10 bytes long, the five
    // digits of 99999, and the next number is written out in full as 100000.
    QTest::newRow("99999 gives six digits")
        << QByteArray::fromHex("0000000a00390039003900390039") << "Plan_100000.pdf"
        << "";
    QTest::newRow("empty file starts at 1") << QByteArray() << "Plan_00001.pdf"
                                            << "";
    QTest::newRow("no number starts at 1")
        << QByteArray::fromHex("000000020078") << "Plan_00001.pdf"
        << "";
    // The first four bytes alone would read as a text of length zero, so this row shows that a
    // file too long for a counter is refused and not taken as an empty one.
    QTest::newRow("oversized counter file") << QByteArray(65, '\0') << ""
                                            << "Der Zähler konnte nicht gelesen werden.";
    // The length claims nearly 2 GiB while four bytes follow. It must end in the message, not in a
    // count that goes on from what happens to be there.
    QTest::newRow("huge claimed length") << QByteArray::fromHex("7ffffff000310032") << ""
                                         << "Der Zähler konnte nicht gelesen werden.";
}

// Plants the counter before the first attachment, so the folder has to be made here. An empty
// expected name stands for a refused attachment, where the field stays empty and the message is
// compared.
void TstAttachments::counterEdgeCases()
{
    QFETCH(QByteArray, counter);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(folder()));
    QFile file(folder() + QStringLiteral("/counter.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(counter);
    file.close();
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    QCOMPARE(attach(field, makeFile(QStringLiteral("Plan.pdf"))), expected);
    if (!message.isEmpty())
        QCOMPARE(m_messages->lastText(), message);
    // After a refusal the counter file is still alone in the folder: no copy was left without a
    // number.
    if (expected.isEmpty())
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList(QStringLiteral("counter.txt")));
}

// The modes are octal. The expected one is the source's without its execute bits and without what
// the umask takes: 0755 loses 0111 and, under 0022, stays 0644; 0666 under 0077 becomes 0600.
void TstAttachments::copyKeepsTheSourcesAccess_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("copy");
    QTest::newRow("private file") << 0600 << 0022 << 0600;
    QTest::newRow("readable by all") << 0644 << 0022 << 0644;
    QTest::newRow("shared with the group") << 0664 << 0002 << 0664;
    QTest::newRow("umask takes more") << 0666 << 0077 << 0600;
    QTest::newRow("runnable, not the copy") << 0755 << 0022 << 0644;
    QTest::newRow("read-only") << 0444 << 0022 << 0444;
}

// The copy has the read and write bits of the file the user chose, no more
// than a new file may have under the umask, and never an execute bit.
void TstAttachments::copyKeepsTheSourcesAccess()
{
    QFETCH(int, source);
    QFETCH(int, umask);
    QFETCH(int, copy);
    const QString plan = makeFile(QStringLiteral("Plan.pdf"), "%PDF-1.4 plan");
    // Set with chmod after the file is made, since creating it is subject to the umask and chmod
    // is not.
    QCOMPARE(::chmod(QFile::encodeName(plan).constData(), mode_t(source)), 0);
    // The program's umask is the one it started with: the row's, as if the
    // program had started under it.
    const mode_t before = ::umask(mode_t(umask));
    // The placing code works with the umask it read earlier, so it has to read again after each
    // change here, also after the old one is put back.
    KVXFilePlacing::readUmaskAtStart();
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.show();
    // Kept in a variable and compared only after the umask is restored: a failing QCOMPARE returns
    // at once and would leave the following tests under this row's umask.
    const QString attached = attach(field, plan);
    ::umask(before);
    KVXFilePlacing::readUmaskAtStart();
    QCOMPARE(attached, QStringLiteral("Plan_00001.pdf"));
    struct stat info;
    QCOMPARE(
        ::stat(QFile::encodeName(folder() + QStringLiteral("/Plan_00001.pdf")).constData(), &info),
        0);
    // The mask keeps the set-user, set-group and sticky bits in the comparison, so the copy may
    // not have them either.
    QCOMPARE(int(info.st_mode & 07777), copy);
}

void TstAttachments::counterNameHoldsNoFile_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("named"); // what the message says lies there
    QTest::newRow("link to another project's counter") << "link"
                                                       << "eine Verknüpfung";
    QTest::newRow("link to a counter not yet made") << "dangling link"
                                                    << "eine Verknüpfung";
    QTest::newRow("FIFO") << "FIFO"
                          << "eine Pipe";
    QTest::newRow("folder") << "folder"
                            << "ein Ordner";
}

// The counter is read without following a link (another project's counter
// would count on, one not yet made would be made) and without waiting at a
// FIFO; the user is told, and nothing is copied or written.
void TstAttachments::counterNameHoldsNoFile()
{
    QFETCH(QString, planted);
    QFETCH(QString, named);
    const QString other = m_dir->filePath(QStringLiteral("Anderes_files"));
    QVERIFY(QDir().mkpath(other));
    const QString otherCounter = other + QStringLiteral("/counter.txt");
    // The stored number is 41. Had the link been followed, the copy would be Plan_00042.pdf and
    // this file would hold 42.
    const QByteArray fortyOne = QByteArray::fromHex("0000000400340031");
    if (planted == QLatin1String("link")) {
        QFile file(otherCounter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fortyOne);
    }
    QVERIFY(QDir().mkpath(folder()));
    const QString counter = folder() + QStringLiteral("/counter.txt");
    const QByteArray name = QFile::encodeName(counter);
    // Matches both "link" and "dangling link"; they differ only in whether the other project's
    // counter was written above.
    if (planted.endsWith(QLatin1String("link")))
        QVERIFY(QFile::link(otherCounter, counter));
    else if (planted == QLatin1String("FIFO"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(counter));

    KVXFileLineEdit field(m_document.get(), nullptr, false);
    QCOMPARE(attach(field, makeFile(QStringLiteral("Plan.pdf"))), QString());
    QCOMPARE(m_messages->requests().size(), 1);
    QVERIFY2(m_messages->lastText().startsWith(QStringLiteral("Der Zähler konnte nicht gelesen "
                                                              "werden.")),
             qPrintable(m_messages->lastText()));
    // What lies there is named, not guessed at.
    QVERIFY2(m_messages->lastText().contains(QStringLiteral("sondern ") + named)
                 && !m_messages->lastText().contains(QStringLiteral("zum Beispiel")),
             qPrintable(m_messages->lastText()));
    // Hidden and System make the listing show a FIFO and a link without a target as well, so the
    // planted entry is seen in every row and nothing beside it.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot),
             QStringList(QStringLiteral("counter.txt")));
    // The target exists only in the row that wrote it; in the dangling row, writing through the
    // link would have made it.
    QCOMPARE(QFileInfo::exists(otherCounter), planted == QLatin1String("link"));
    if (planted == QLatin1String("link")) {
        QFile file(otherCounter);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fortyOne);
    }
}

void TstAttachments::takenCopyNameIsPassedOver_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("a file of the user's") << "file";
    QTest::newRow("a link to a file not yet made") << "dangling link";
}

// The counter lost track (a copy put back by hand, a counter restored from
// an older state): what has the copy's name stays, and the copy takes the
// next free number.
void TstAttachments::takenCopyNameIsPassedOver()
{
    QFETCH(QString, taken);
    QVERIFY(QDir().mkpath(folder()));
    const QString first = folder() + QStringLiteral("/Plan_00001.pdf");
    const QString outside = m_dir->filePath(QStringLiteral("outside.pdf"));
    if (taken == QLatin1String("file")) {
        QFile file(first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("des Benutzers");
    } else {
        // The link's target is never made. A plain look whether the name exists follows the link
        // and finds nothing, and a write through it would make outside.pdf, which is checked
        // below.
        QVERIFY(QFile::link(outside, first));
    }

    KVXFileLineEdit field(m_document.get(), nullptr, false);
    QCOMPARE(attach(field, makeFile(QStringLiteral("Plan.pdf"), "%PDF neu")),
             QStringLiteral("Plan_00002.pdf"));
    QVERIFY(m_messages->requests().isEmpty());
    QFile copy(folder() + QStringLiteral("/Plan_00002.pdf"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("%PDF neu"));
    QVERIFY(!QFileInfo::exists(outside));
    if (taken == QLatin1String("file")) {
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("des Benutzers"));
    } else {
        QCOMPARE(QFile::symLinkTarget(first), outside);
    }
    // The counter goes on from the number used.
    QFile counter(folder() + QStringLiteral("/counter.txt"));
    QVERIFY(counter.open(QIODevice::ReadOnly));
    // The counter holds 2, the number the copy got, and not 1, the number that was passed over.
    QCOMPARE(counter.readAll(), QByteArray::fromHex("000000020032"));
}

// The chooser opens where the document lies: the program's backups, working
// copy and side files there are no documents to attach, a user's copy is.
void TstAttachments::chooserLeavesOutTheProgramsOwnFiles_data()
{
    // The suffix is put after the document's full name, so ".03.bak" stands for
    // Projekt.wj2.03.bak. A leading @ marks a whole file name in the document's folder instead.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("newest backup") << ".bak" << true;
    QTest::newRow("numbered backup") << ".03.bak" << true;
    QTest::newRow("working copy") << ".workingcopy" << true;
    QTest::newRow("working copy's journal") << ".workingcopy-journal" << true;
    QTest::newRow("document's log") << "-wal" << true;
    QTest::newRow("backup's journal") << ".bak-journal" << true;
    QTest::newRow("backup past 99") << ".100.bak" << true;
    QTest::newRow("damaged working copy set aside") << ".workingcopy.damaged" << true;
    QTest::newRow("parked backup") << ".~kvxdesk-parked.bak" << true;
    QTest::newRow("temporary") << ".~kvxdesk-save-1.new" << true;
    // Projekt.wj2.alt.bak ends like a backup, but what stands before ".bak" is not a number, so it
    // counts as the user's file and stays listed.
    QTest::newRow("the user's own copy") << ".alt.bak" << false;
    QTest::newRow("the document itself") << "" << false;
    QTest::newRow("another document") << "@other.pdf" << false;
}

// No answer is queued, because only the request matters: the filter passed to the chooser is
// called directly with each name. The files need not exist for that, as the filter judges by
// folder and name.
void TstAttachments::chooserLeavesOutTheProgramsOwnFiles()
{
    QFETCH(QString, suffix);
    QFETCH(bool, hidden);
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.show();
    field.chooseButton()->click();
    QCOMPARE(m_files->requests().size(), 1);
    const KVXFileDialog::Request request = m_files->requests().first();
    QVERIFY(request.hides);
    const QString document = m_document->filepath();
    const QString name = suffix.startsWith(QLatin1Char('@'))
        ? QFileInfo(document).absolutePath() + QLatin1Char('/') + suffix.mid(1)
        : document + suffix;
    QCOMPARE(request.hides(name), hidden);
    // Another folder's files of the same name are listed.
    QVERIFY(!request.hides(QStringLiteral("/elsewhere/") + QFileInfo(name).fileName()));
}

// Replaces the document from init by one that was never saved. Without a path there is no folder
// to copy into, so the user is asked to save and the chooser is not opened at all.
void TstAttachments::unsavedDocumentAsksToSave()
{
    KvxTest::shown(m_document->close());
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.chooseButton()->click();
    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().title, QStringLiteral("Dokument speichern"));
    QVERIFY(m_files->requests().isEmpty());
}

void TstAttachments::foreignNamesReachNothing_data()
{
    QTest::addColumn<QString>("name");
    // Seen from Projekt_files this leads to the outside.txt the test puts beside the document, so
    // the file does exist and only the check of the name keeps it from being opened.
    QTest::newRow("parent folder") << "../outside.txt";
    QTest::newRow("absolute path") << "/etc/passwd";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("link out of the folder") << "link.txt";
}

void TstAttachments::foreignNamesReachNothing()
{
    QFETCH(QString, name);
    const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
    QVERIFY(QFile::copy(makeFile(QStringLiteral("outside.txt")), outside));
    QVERIFY(QDir().mkpath(folder()));
    // The name link.txt has no path in it and lies in the right folder; only its target is
    // outside. It shows that looking at the name alone is not enough.
    QVERIFY(QFile::link(outside, folder() + QStringLiteral("/link.txt")));

    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.setText(name);
    field.openButton()->click();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_messages->lastText(), QStringLiteral("Dokument wurde nicht gefunden"));

    field.removeButton()->click();
    // For such a name the remove button changes nothing, so the cell's text is not lost. The save
    // that follows is when removed copies are deleted, which is why the files outside are looked
    // at after it.
    QCOMPARE(field.text(), name);
    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(QFileInfo::exists(outside));
    QVERIFY(QFileInfo::exists(QStringLiteral("/etc/passwd")));
}

// Both copies are removed from their fields, but one name still stands in a material row. The save
// looks at what the document names, so only the other copy is deleted.
void TstAttachments::removedCopyGoesAtSaveWhenUnnamed()
{
    const int entryRow = KvxTest::shownValue(m_document->appendEntry());
    // The entry is written to the database first, so that the id read next is the one the material
    // row can refer to.
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int entryId
        = m_document->modelEntryAll()->fieldData(entryRow, QStringLiteral("id")).toInt();

    KVXFileLineEdit kept(m_document.get(), nullptr, false);
    KVXFileLineEdit dropped(m_document.get(), nullptr, false);
    const QString keptName = attach(kept, makeFile(QStringLiteral("Plan.pdf")));
    const QString droppedName = attach(dropped, makeFile(QStringLiteral("Foto.jpg")));
    QCOMPARE(droppedName, QStringLiteral("Foto_00002.jpg"));
    // Another cell still names the first copy when it is removed here.
    KVXSqlTableModel *material = m_document->modelEntryConstructionmaterial(entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryConstructionmaterial(entryId));
    QVERIFY(material->setFieldData(row, QStringLiteral("document"), keptName));
    QVERIFY(material->submitAll());

    kept.removeButton()->click();
    dropped.removeButton()->click();
    QVERIFY(kept.text().isEmpty());
    QVERIFY(dropped.text().isEmpty());
    // Removing only empties the field; the file stays until the save, so closing without saving
    // does not lose it.
    QVERIFY(QFileInfo::exists(folder() + QLatin1Char('/') + droppedName));

    QVERIFY(!KvxTest::shown(m_document->save()));
    QVERIFY(QFileInfo::exists(folder() + QLatin1Char('/') + keptName));
    QVERIFY(!QFileInfo::exists(folder() + QLatin1Char('/') + droppedName));
}

// The field of a cell works on the document that cell belongs to: another
// document object made later changes nothing, and a field that outlives
// its document does nothing at all.
void TstAttachments::cellFieldWorksOnItsOwnDocument()
{
    const int entryRow = KvxTest::shownValue(m_document->appendEntry());
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int entryId
        = m_document->modelEntryAll()->fieldData(entryRow, QStringLiteral("id")).toInt();
    KVXSqlTableModel *material = m_document->modelEntryConstructionmaterial(entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryConstructionmaterial(entryId));
    // Made after the document under test, so that code which simply took the newest document would
    // attach to this one, which has no path, and raise a message.
    auto later = std::make_unique<KVXDocument>();

    // The delegate is given only the model, so the field it makes has to find its document through
    // that model.
    std::unique_ptr<KVXItemDelegateBase> delegate(KVXItemDelegate::forModel(material, 0));
    QWidget parent;
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(&parent, QStyleOptionViewItem(),
                               material->fieldModelIndex(row, QStringLiteral("document"))));
    auto *field = qobject_cast<KVXFileLineEdit *>(editor.get());
    QVERIFY(field && field->chooseButton());
    QCOMPARE(attach(*field, makeFile(QStringLiteral("Plan.pdf"))),
             QStringLiteral("Plan_00001.pdf"));
    QVERIFY(QFileInfo::exists(folder() + QStringLiteral("/Plan_00001.pdf")));
    QVERIFY(m_messages->requests().isEmpty());

    KVXFileLineEdit orphan(later.get(), nullptr, false);
    orphan.setText(QStringLiteral("Plan_00001.pdf"));
    // The document goes while the field still refers to it. The three clicks below must then leave
    // the text alone and raise no box.
    later.reset();
    orphan.chooseButton()->click();
    orphan.openButton()->click();
    orphan.removeButton()->click();
    QVERIFY(m_messages->requests().isEmpty());
    // The one request is from the attachment above; the orphaned field's choose button added none.
    QCOMPARE(m_files->requests().size(), 1);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(orphan.text(), QStringLiteral("Plan_00001.pdf"));
}

namespace {
// Whether the button stands out from the field around it: some pixel of it
// differs from the field's own background beside it.
bool standsOut(KVXFileLineEdit &field, QToolButton *button)
{
    const QImage shot = field.grab().toImage();
    const QRect area = button->geometry();
    // The colour to compare with is taken four pixels left of the button at half its height, held
    // at 0 for a button near the left edge. That point must show the field's bare background, so a
    // short text or an empty field is assumed there.
    const QRgb around = shot.pixel(qMax(0, area.left() - 4), area.center().y());
    // The ends are included because QRect's right and bottom are the last pixels inside it, not
    // the first ones past it.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (shot.pixel(x, y) != around)
                return true;
        }
    }
    return false;
}
} // namespace

// The buttons show even where their pictures are missing, and the keys of
// the field reach them: Space attaches into an empty field and opens what
// is attached, Delete removes it.
void TstAttachments::buttonsSeenAndReachedByKeys()
{
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.resize(160, 24);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QVERIFY(field.chooseButton()->isVisible());
    QVERIFY(standsOut(field, field.chooseButton()));

    m_files->queueAnswer(makeFile(QStringLiteral("Plan.pdf")));
    // The queued answer is used up by this key press. The same key further down finds a name in
    // the field and opens the copy instead.
    QTest::keyClick(&field, Qt::Key_Space);
    QCOMPARE(field.text(), QStringLiteral("Plan_00001.pdf"));
    QVERIFY(field.openButton()->isVisible() && field.removeButton()->isVisible());
    QVERIFY(standsOut(field, field.openButton()));
    QVERIFY(standsOut(field, field.removeButton()));

    QTest::keyClick(&field, Qt::Key_Space);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toLocalFile(), folder() + QStringLiteral("/Plan_00001.pdf"));

    QTest::keyClick(&field, Qt::Key_Delete);
    QVERIFY(field.text().isEmpty());
    QVERIFY(field.chooseButton()->isVisible());
    // Still the one request from the first Space: neither the second Space nor Delete opened the
    // chooser.
    QCOMPARE(m_files->requests().size(), 1);
    QVERIFY(m_messages->requests().isEmpty());
}

// A cell narrower than the copy's name shows its start and its number and
// suffix, elided between them, as a line edit would show that shorter text;
// where the name fits, it is shown whole.
void TstAttachments::narrowFieldShowsStartAndEnd()
{
    KVXFileLineEdit field(m_document.get(), nullptr, false);
    field.resize(400, 24);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    const QString name = attach(field, makeFile(QStringLiteral("Bauplan Erdgeschoss.pdf")));
    QCOMPARE(name, QStringLiteral("Bauplan Erdgeschoss_00001.pdf"));
    QCOMPARE(field.shownText(), name);
    // A few characters narrower than the name, whatever the font.
    int width = 400;
    // Narrows the field one pixel at a time until the name no longer fits, which finds the limit
    // for whatever font is in use. The bound of 40 ends the loop even if the name were never
    // shortened.
    while (width > 40 && field.shownText() == name)
        field.resize(--width, 24);
    // Takes off the width of six more letters, so that a real piece of the name must give way and
    // not just a pixel or two.
    field.resize(width - field.fontMetrics().horizontalAdvance(QStringLiteral("schoss")), 24);
    const QString shown = field.shownText();
    QVERIFY2(shown != name && shown.startsWith(QStringLiteral("Bauplan"))
                 && shown.endsWith(QStringLiteral("_00001.pdf")) && shown.contains(QChar(0x2026)),
             qPrintable(shown));

    // Pixel for pixel what the field shows for the shorter text, which fits.
    const QImage narrow = field.grab().toImage();
    // The picture of the elided name is taken before this line replaces the text. The shortened
    // text fits at the same width, so it is drawn the ordinary way, and a difference in margin,
    // position or colour would show in the comparison.
    field.setText(shown);
    QCOMPARE(field.shownText(), shown);
    QCOMPARE(field.grab().toImage(), narrow);
}

KVX_TEST_MAIN(TstAttachments, KvxTest::DocumentApp)
#include "tst_attachments.moc"
