/*
 * Reads and writes a text file in one of two ways, chosen by the open mode. A file written anew
 * goes into a part file, which takes the target's name only when the stream is closed without an
 * error; otherwise the file is opened directly. While a stream is open m_stream is set, and
 * m_placing is set as well if it writes anew. On a closed stream the calls do nothing or give a
 * fallback value.
 */
#include "script/kvxscriptiostream.h"

#include "core/kvxplainfile.h"
#include "platform/kvxfileplacing.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

namespace {
// Written anew: what had the name is replaced as a whole, never written into.
bool writesAnew(QIODevice::OpenMode mode)
{
    // WriteOnly counts as anew with or without Truncate, but not with Append. ReadWrite counts
    // only with Truncate, since without it the old text must stay readable.
    if (!(mode & QIODevice::WriteOnly) || (mode & QIODevice::Append))
        return false;
    return !(mode & QIODevice::ReadOnly) || (mode & QIODevice::Truncate);
}
} // namespace

KVXScriptIoStream::KVXScriptIoStream(const QString &path, QObject *parent)
    : QObject(parent)
    , m_file(new QFile(path, this))
{
}

KVXScriptIoStream::~KVXScriptIoStream()
{
    // The result is lost here; only a direct call of close() tells whether the text was written.
    close();
}

QString KVXScriptIoStream::sameNameKey(const QString &path)
{
    // One name however it is spelled: the folder through its links, the
    // entry itself never followed (a link there is replaced, not written
    // through).
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

QString KVXScriptIoStream::partFile() const
{
    return m_placing && m_placing->isOpen() ? m_placing->partPath() : QString();
}

QString KVXScriptIoStream::nameWrittenAnew() const
{
    return m_placing && m_placing->isOpen() ? sameNameKey(m_placing->target()) : QString();
}

bool KVXScriptIoStream::open(QIODevice::OpenMode mode, const QString &readFrom)
{
    if (m_stream || m_placing)
        return false;
    if (writesAnew(mode)) {
        // Has to be made before setFileName below, while m_file still carries the target's name.
        // readFrom plays no part in this branch.
        m_placing = std::make_unique<KVXFilePlacing::SaveFile>(m_file->fileName());
        // The part file is the program's own, new and plain: opened by its
        // name, written from its start.
        if (!m_placing->open()) {
            // Left set, it would make the check at the top refuse a later open.
            m_placing.reset();
            return false;
        }
        m_file->setFileName(m_placing->partPath());
        if (!m_file->open(mode & (QIODevice::ReadWrite | QIODevice::Text))) {
            m_placing.reset();
            return false;
        }
    } else if (!KVXPlainFile::open(*m_file, readFrom.isEmpty() ? m_file->fileName() : readFrom,
                                   mode)) {
        return false;
    }
    m_stream = new QTextStream(m_file);
    m_stream->setCodec(QTextCodec::codecForName("Windows-1252"));
    return true;
}

void KVXScriptIoStream::write(const QString &text)
{
    if (!m_stream)
        return;
    *m_stream << text;
    // The stream buffers its text, so a failure may show only some writes later; the flag keeps it
    // for close().
    if (m_stream->status() == QTextStream::WriteFailed)
        m_writeFailed = true;
}

bool KVXScriptIoStream::close()
{
    if (!m_stream)
        return false;
    // Text still buffered reaches the file only now, so success can be judged only after this.
    m_stream->flush();
    const bool written = !m_writeFailed && m_stream->status() != QTextStream::WriteFailed
        && m_file->error() == QFileDevice::NoError;
    delete m_stream;
    m_stream = nullptr;
    m_file->close();
    if (!m_placing)
        return written;
    // Moved out before the outcome is known, so that either way the stream no longer counts as
    // writing this name.
    std::unique_ptr<KVXFilePlacing::SaveFile> placing = std::move(m_placing);
    if (!written) {
        placing->cancel();
        return false;
    }
    return placing->commit();
}

QString KVXScriptIoStream::read(int maxlen)
{
    return m_stream && maxlen > 0 ? m_stream->read(maxlen) : QString();
}

QString KVXScriptIoStream::readAll()
{
    return m_stream ? m_stream->readAll() : QString();
}

QString KVXScriptIoStream::readLine()
{
    return m_stream ? m_stream->readLine() : QString();
}

bool KVXScriptIoStream::seek(int pos)
{
    return m_stream && pos >= 0 && m_stream->seek(pos);
}

int KVXScriptIoStream::pos()
{
    return m_stream ? int(m_stream->pos()) : -1;
}

bool KVXScriptIoStream::atEnd()
{
    // True on a closed stream, so a loop that reads until the end stops.
    return !m_stream || m_stream->atEnd();
}

void KVXScriptIoStream::flush()
{
    if (m_stream)
        m_stream->flush();
}

double KVXScriptIoStream::size()
{
    // A double holds sizes beyond the range of int. Text still in the stream's buffer is not
    // counted until it is flushed.
    return m_stream ? double(m_file->size()) : -1.0;
}
