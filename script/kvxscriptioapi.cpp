/*
 * Opens text files for scripts and puts the opener, with its mode flags, on the engine's global
 * object. An opening first searches the streams made earlier for one that is writing the same name
 * anew and hands that stream's part file to the new one. The opener's child list is the only
 * record this search uses.
 */
#include "script/kvxscriptioapi.h"

#include "script/kvxscriptenv.h"
#include "script/kvxscriptiostream.h"

#include <QScriptEngine>

KVXScriptIoAPI::KVXScriptIoAPI(QObject *parent)
    : QObject(parent)
{
}

QScriptValue KVXScriptIoAPI::openFileStream(const QString &filepath, int mode)
{
    // The modes of io.flags; other bits of QIODevice (unbuffered, new or
    // existing only) are not part of what scripts are given.
    const int known
        = QIODevice::ReadWrite | QIODevice::Append | QIODevice::Truncate | QIODevice::Text;
    const QString written = filepath.isEmpty() ? QString() : partWrittenFor(filepath);
    auto *stream = new KVXScriptIoStream(filepath, this);
    // ReadOnly is 1, WriteOnly 2, Append 4, Truncate 8 and Text 16, so the mask is 31: mode 50
    // loses its 32 and opens as 18, WriteOnly with Text.
    if (filepath.isEmpty() || !stream->open(QIODevice::OpenMode(mode & known), written))
        return engine() ? engine()->nullValue() : QScriptValue(QScriptValue::NullValue);
    // With script ownership the collector could delete a stream the script has dropped, and so
    // close it in the middle of the run.
    return engine()->newQObject(stream, QScriptEngine::QtOwnership,
                                KVXScriptEnv::scriptObjectOptions());
}

QString KVXScriptIoAPI::partWrittenFor(const QString &filepath) const
{
    const QString name = KVXScriptIoStream::sameNameKey(filepath);
    // Has to stop here: a stream that writes nothing anew also gives an empty name and would match
    // an empty key.
    if (name.isEmpty())
        return QString();
    // The stream opened last is the one whose text the name gets last.
    const QList<KVXScriptIoStream *> streams
        = findChildren<KVXScriptIoStream *>(QString(), Qt::FindDirectChildrenOnly);
    // Children are listed in the order they were added, hence the walk from the end.
    for (auto it = streams.crbegin(); it != streams.crend(); ++it) {
        if ((*it)->nameWrittenAnew() == name)
            return (*it)->partFile();
    }
    return QString();
}

void registerScriptIo(QScriptEngine *engine)
{
    QScriptValue flags = engine->newObject();
    flags.setProperty(QStringLiteral("ReadOnly"), int(QIODevice::ReadOnly));
    flags.setProperty(QStringLiteral("WriteOnly"), int(QIODevice::WriteOnly));
    flags.setProperty(QStringLiteral("ReadWrite"), int(QIODevice::ReadWrite));
    flags.setProperty(QStringLiteral("Append"), int(QIODevice::Append));
    flags.setProperty(QStringLiteral("Truncate"), int(QIODevice::Truncate));
    flags.setProperty(QStringLiteral("Text"), int(QIODevice::Text));

    QScriptValue io = engine->newObject();
    io.setProperty(QStringLiteral("api"),
                   engine->newQObject(new KVXScriptIoAPI, QScriptEngine::ScriptOwnership,
                                      KVXScriptEnv::scriptObjectOptions()));
    io.setProperty(QStringLiteral("flags"), flags);
    engine->globalObject().setProperty(QStringLiteral("io"), io);
}
