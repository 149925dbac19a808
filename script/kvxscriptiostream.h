#ifndef KVXSCRIPTIOSTREAM_H
#define KVXSCRIPTIOSTREAM_H

#include <QIODevice>
#include <QObject>
#include <QScriptable>
#include <QString>

#include <memory>

class QFile;
class QTextStream;
namespace KVXFilePlacing {
class SaveFile;
}

// One text file opened by a script. The text is Windows-1252, as the files
// of the mobile device and the album pages expect it, whatever the system's
// locale says.
//
// Only a plain file is opened, without blocking on the name: a FIFO or a
// device picked in a file dialog is refused, not waited on.
//
// A file opened to be written anew (neither read nor appended, or
// truncated) is a file at a name the user chose: the stream writes a part
// file beside the name (KVXFilePlacing::SaveFile), which takes the name on
// close(), or when the stream goes without it. The file that had the name
// stays whole until then, a link there is replaced, and a hard link's other
// name keeps the old file.
//
// A script reads back what it wrote in the same run once it flushed it: a
// stream opened on a name whose part file another stream of the run still
// writes opens that part file (readFrom), not the earlier file at the name.
//
// Ownership: the file is a child; the text stream exists only when the file
// opened and is deleted first, which writes what is still buffered.
class KVXScriptIoStream : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    KVXScriptIoStream(const QString &path, QObject *parent = nullptr);
    ~KVXScriptIoStream() override;

    // readFrom: the file to open in place of the path for a mode that does
    // not write anew; empty for the path itself.
    bool open(QIODevice::OpenMode mode, const QString &readFrom = QString());
    // The part file this stream writes for its name, empty where it writes
    // none (not open, closed, or not written anew).
    QString partFile() const;
    // The name it writes anew, as the run compares names; empty where it
    // writes none.
    QString nameWrittenAnew() const;
    static QString sameNameKey(const QString &path);

    Q_INVOKABLE void write(const QString &text);
    Q_INVOKABLE QString read(int maxlen);
    Q_INVOKABLE QString readAll();
    Q_INVOKABLE QString readLine();
    Q_INVOKABLE bool seek(int pos);
    Q_INVOKABLE int pos();
    Q_INVOKABLE bool atEnd();
    Q_INVOKABLE void flush();
    // Writes what is buffered and closes the file; a file written anew gets
    // its name. False where a write or the placing failed (the file that
    // had the name stays as it was). A closed stream reads and writes
    // nothing.
    Q_INVOKABLE bool close();
    // The file's size in bytes, so a script can refuse a file before it
    // reads any of it; -1 when no file is open.
    Q_INVOKABLE double size();

private:
    QFile *m_file;
    QTextStream *m_stream = nullptr;
    // The placing of a file written anew; null for the other modes.
    std::unique_ptr<KVXFilePlacing::SaveFile> m_placing;
    bool m_writeFailed = false;
};

#endif // KVXSCRIPTIOSTREAM_H
