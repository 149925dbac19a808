#ifndef KVXSCRIPTIOAPI_H
#define KVXSCRIPTIOAPI_H

#include <QObject>
#include <QScriptValue>
#include <QScriptable>
#include <QString>

class QScriptEngine;

// The global "io" of the exchange and album runs: text files opened as
// streams (io.api.openFileStream) with the open modes in io.flags.
//
// Ownership: made by registerScriptIo without a parent and owned by the
// engine. Every stream it opens is its child, so a stream stays open until the
// run ends and is flushed and closed then.
class KVXScriptIoAPI : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    explicit KVXScriptIoAPI(QObject *parent = nullptr);

    // The opened stream, or null when the file could not be opened.
    // A name that a stream of this run writes anew is read, appended to or
    // written in place through that stream's part file: what the run wrote
    // and flushed, the file the name gets at the end.
    Q_INVOKABLE QScriptValue openFileStream(const QString &filepath, int mode);

private:
    QString partWrittenFor(const QString &filepath) const;
};

void registerScriptIo(QScriptEngine *engine);

#endif // KVXSCRIPTIOAPI_H
