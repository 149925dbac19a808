#include "script/kvxscriptiostream.h"

#include "core/kvxplainfile.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

KVXScriptIoStream::KVXScriptIoStream(const QString &path, QObject *parent)
    : QObject(parent)
    , m_file(new QFile(path, this))
{
}

KVXScriptIoStream::~KVXScriptIoStream()
{
    delete m_stream;
    m_file->close();
}

bool KVXScriptIoStream::open(QIODevice::OpenMode mode)
{
    if (m_stream || !KVXPlainFile::open(*m_file, m_file->fileName(), mode))
        return false;
    m_stream = new QTextStream(m_file);
    m_stream->setCodec(QTextCodec::codecForName("Windows-1252"));
    return true;
}

void KVXScriptIoStream::write(const QString &text)
{
    if (m_stream)
        *m_stream << text;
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
    return !m_stream || m_stream->atEnd();
}

void KVXScriptIoStream::flush()
{
    if (m_stream)
        m_stream->flush();
}

double KVXScriptIoStream::size()
{
    return m_stream ? double(m_file->size()) : -1.0;
}
