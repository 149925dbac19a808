/*
 * Shows file dialogs and message boxes for a script, opens files or addresses on the desktop, and
 * hangs these calls on the engine's global object. The four kinds of box share one helper, which
 * trims the button number the script gave. The object keeps no state of its own, and a call that
 * shows a dialog holds the script until the user has answered.
 */
#include "script/kvxscriptguiapi.h"

#include "core/kvxmessage.h"
#include "core/wjfiledialogs.h"
#include "platform/kvxopener.h"
#include "script/kvxscriptenv.h"
#include "script/kvxscriptwatchdog.h"

#include <QMessageBox>
#include <QScriptEngine>
#include <QUrl>

namespace {
// Only the four buttons scripts have constants for; anything else in the
// number is dropped, and a set with none of them gets Ok.
QMessageBox::StandardButtons scriptButtons(int buttons)
{
    const int known = QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No;
    // With Yes and the unlisted Retry set, only Yes is left; with Retry alone or 0, chosen is 0
    // and Ok steps in.
    const int chosen = buttons & known;
    return chosen ? QMessageBox::StandardButtons(chosen) : QMessageBox::Ok;
}

int showBox(QMessageBox::Icon icon, const QString &title, const QString &text, int buttons)
{
    // A named local, so that it lives until the box has returned; an unnamed temporary would end
    // before the box is shown.
    KVXScriptWatchdog::Pause pause;
    KVXMessage::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = scriptButtons(buttons);
    return int(KVXMessage::show(nullptr, request));
}
} // namespace

KVXScriptGuiAPI::KVXScriptGuiAPI(QObject *parent)
    : QObject(parent)
{
}

QString KVXScriptGuiAPI::getOpenFileName(const QString &filter)
{
    return getOpenFileName2(filter, QString());
}

QString KVXScriptGuiAPI::getOpenFileName2(const QString &filter, const QString &filename)
{
    KVXScriptWatchdog::Pause pause;
    // The leading :: reaches the free function; without it the name would find this class's
    // one-parameter method.
    return ::getOpenFileName(nullptr, tr("Datei öffnen"), filename, filter, nullptr,
                             QFileDialog::Options(), FileDialogNoPurpose);
}

QString KVXScriptGuiAPI::getSaveFileName(const QString &filter)
{
    return getSaveFileName2(filter, QString());
}

QString KVXScriptGuiAPI::getSaveFileName2(const QString &filter, const QString &filename)
{
    KVXScriptWatchdog::Pause pause;
    return ::getSaveFileName(nullptr, tr("Datei speichern"), filename, filter, nullptr,
                             QFileDialog::Options(), FileDialogNoPurpose);
}

int KVXScriptGuiAPI::critical(const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Critical, title, text, buttons);
}

int KVXScriptGuiAPI::information(const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Information, title, text, buttons);
}

int KVXScriptGuiAPI::warning(const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Warning, title, text, buttons);
}

int KVXScriptGuiAPI::question(const QString &title, const QString &text, int buttons)
{
    return showBox(QMessageBox::Question, title, text, buttons);
}

void KVXScriptGuiAPI::shellExec(const QString &file)
{
    if (file.isEmpty())
        return;
    // An address with a scheme opens as it is; anything else is a path. A
    // one-letter scheme is a drive letter, so still a path.
    const QUrl url(file, QUrl::StrictMode);
    // A plain file name has no scheme (length 0), so it goes to openPath. Strict parsing also
    // sends an address with a raw space there, as it is not valid.
    if (url.isValid() && url.scheme().size() > 1)
        KVXOpener::openUrl(url);
    else
        KVXOpener::openPath(file);
}

void registerScriptGui(QScriptEngine *engine)
{
    QScriptValue flags = engine->newObject();
    flags.setProperty(QStringLiteral("Ok"), int(QMessageBox::Ok));
    flags.setProperty(QStringLiteral("Cancel"), int(QMessageBox::Cancel));
    flags.setProperty(QStringLiteral("Yes"), int(QMessageBox::Yes));
    flags.setProperty(QStringLiteral("No"), int(QMessageBox::No));

    QScriptValue gui = engine->newObject();
    // Made without a parent, the object is the engine's to delete; the reference from the global
    // gui keeps it from being collected.
    gui.setProperty(QStringLiteral("api"),
                    engine->newQObject(new KVXScriptGuiAPI, QScriptEngine::ScriptOwnership,
                                       KVXScriptEnv::scriptObjectOptions()));
    gui.setProperty(QStringLiteral("flags"), flags);
    engine->globalObject().setProperty(QStringLiteral("gui"), gui);
}
