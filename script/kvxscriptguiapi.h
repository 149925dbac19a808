#ifndef KVXSCRIPTGUIAPI_H
#define KVXSCRIPTGUIAPI_H

#include <QObject>
#include <QScriptable>
#include <QString>

class QScriptEngine;

// The global "gui" of the exchange and album runs: file dialogs, message
// boxes and opening a file with the desktop's default application, in
// gui.api, and the button constants in gui.flags. Scripts see these methods
// only. Time in a dialog does not count against the run's time limit.
//
// Ownership: made by registerScriptGui without a parent and owned by the
// engine, so it goes with the run.
class KVXScriptGuiAPI : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    explicit KVXScriptGuiAPI(QObject *parent = nullptr);

    Q_INVOKABLE QString getOpenFileName(const QString &filter);
    Q_INVOKABLE QString getOpenFileName2(const QString &filter, const QString &filename);
    Q_INVOKABLE QString getSaveFileName(const QString &filter);
    Q_INVOKABLE QString getSaveFileName2(const QString &filter, const QString &filename);
    // buttons: a set of gui.flags values; the result is the button clicked.
    Q_INVOKABLE int critical(const QString &title, const QString &text, int buttons);
    Q_INVOKABLE int information(const QString &title, const QString &text, int buttons);
    Q_INVOKABLE int warning(const QString &title, const QString &text, int buttons);
    Q_INVOKABLE int question(const QString &title, const QString &text, int buttons);
    // Through the desktop's opener, never a shell command.
    Q_INVOKABLE void shellExec(const QString &file);
};

void registerScriptGui(QScriptEngine *engine);

#endif // KVXSCRIPTGUIAPI_H
