#ifndef KVX_TESTS_DOCUMENTFIXTURE_H
#define KVX_TESTS_DOCUMENTFIXTURE_H

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The documents tests start from, made by the program's own new-document
// code with its first report: one kept open in a temporary folder of the
// test's own (the test keeps both pointers as members; openNewDocument and
// closeDocument make and end them around each test function), or a closed
// file that a test opens the way a user does.
namespace KvxTest {

// A document as the window holds it: what it tells and asks while it works
// goes to the message seam, where the test's recorder answers it.
class ShownDocument : public KVXDocument
{
public:
    ShownDocument() { setUser(&m_user); }
    ~ShownDocument() override { setUser(nullptr); }

private:
    KVXMessage::WindowUser m_user;
};

// A new document in a fresh folder; with savedAs it is saved there under
// that name, so it has a file and nothing unsaved. False when any step
// failed.
inline bool openNewDocument(QTemporaryDir *&dir, KVXDocument *&document,
                            const QString &savedAs = QString())
{
    dir = new QTemporaryDir;
    document = new KVXDocument;
    if (!dir->isValid() || KvxTest::shown(document->newDocument()))
        return false;
    return savedAs.isEmpty() || !KvxTest::shown(document->save(dir->filePath(savedAs)));
}

// Closes the document where it is still open and deletes both; the folder
// stays on disk when the running test failed, as evidence.
inline void closeDocument(QTemporaryDir *&dir, KVXDocument *&document)
{
    if (document && document->state_valid())
        KvxTest::shown(document->close());
    delete document;
    document = nullptr;
    if (dir)
        dir->setAutoRemove(!QTest::currentTestFailed());
    delete dir;
    dir = nullptr;
}

// A closed document file at path with at least `reports` reports and, when
// given, the project name; fill runs on the open document before it is
// saved. The path, or an empty string when any step failed.
inline QString savedDocument(const QString &path, int reports = 1,
                             const QString &projectName = QString(),
                             const std::function<bool()> &fill = nullptr)
{
    KVXDocument document;
    if (KvxTest::shown(document.newDocument()))
        return QString();
    if (!projectName.isEmpty()
        && (!document.modelKvx()->setDataById(1, QStringLiteral("name"), projectName)
            || !document.modelKvx()->submitAll()))
        return QString();
    KVXAllEntryTableModel *all = document.modelEntryAll();
    if (all->rowCount(QModelIndex(), true) < reports) {
        while (all->rowCount(QModelIndex(), true) < reports) {
            if (KvxTest::shown(document.appendEntry()))
                return QString();
        }
        all->submitAll();
    }
    if (fill && !fill())
        return QString();
    if (KvxTest::shown(document.save(path)) || KvxTest::shown(document.close()))
        return QString();
    return path;
}

// A copy at path of a document that make writes once per test program under
// key (make gets the path to write and returns it, empty on failure): rows
// that each need the same fresh file copy it instead of building it again.
inline QString copyOfDocument(const QString &path, const QString &key,
                              const std::function<QString(const QString &)> &make)
{
    static QTemporaryDir folder;
    static QHash<QString, QString> made;
    QString source = made.value(key);
    if (source.isEmpty()) {
        source = make(folder.filePath(key + QStringLiteral(".wj2")));
        if (source.isEmpty())
            return QString();
        made.insert(key, source);
    }
    QFile::remove(path);
    return QFile::copy(source, path) ? path : QString();
}

// A file's content as a hash, empty when it cannot be read: tells whether a
// failed or refused operation left the file as it was.
inline QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Gives the document's reports the numbers, in list order, adding reports
// as needed; the rows in locked are locked, the others not.
inline void setReportNumbers(KVXDocument *document, const QStringList &numbers,
                             const QList<int> &locked = {})
{
    KVXAllEntryTableModel *reports = document->modelEntryAll();
    while (reports->rowCount(QModelIndex(), true) < numbers.size()) {
        QVERIFY(!KvxTest::shown(document->appendEntry()));
        QVERIFY(reports->submitAll());
    }
    for (int row = 0; row < numbers.size(); ++row) {
        QVERIFY(reports->setFieldData(row, QStringLiteral("number"), numbers.at(row)));
        QVERIFY(reports->setFieldData(row, QStringLiteral("locked"), locked.contains(row) ? 1 : 0));
    }
    QVERIFY(reports->submitAll());
}

} // namespace KvxTest

#endif // KVX_TESTS_DOCUMENTFIXTURE_H
