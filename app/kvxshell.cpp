#include "app/kvxshell.h"

#include "app/cwjconfigdialog.h"
#include "app/kvxfilesizeconfigdialog.h"
#include "app/kvxfilesizedialog.h"
#include "app/kvxlanguagewidget.h"
#include "app/kvxtipswidget.h"
#include "app/kvxupdatecheck.h"
#include "app/kvxupdatenotice.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"

#include "platform/kvxboundedreply.h"
#include "platform/kvxupdaterequest.h"

#include <QProcess>

KVXShell::KVXShell(KVXMainWindow *window)
    : QObject(window)
    , m_window(window)
    , m_tipsWidget(new KVXTipsWidget(window))
    , m_languageWidget(new KVXLanguageWidget(window))
{
    m_languageWidget->setDocumentPath([window] { return window->documentFilePath(); });
    m_languageWidget->setCloseDocument([window] { return window->closeDocument(true); });

    KVXWindowHooks hooks;
    hooks.showTip = [this] { m_tipsWidget->exec(); };
    hooks.chooseLanguage = [this] { chooseLanguage(); };
    hooks.editFileSizeSettings = [window] {
        KVXFileSizeConfigDialog dialog(window);
        dialog.exec();
    };
    hooks.editPrintoutFonts = [window] {
        CWjConfigDialog dialog(window);
        dialog.exec();
    };
    hooks.checkForUpdates = [this] { checkForUpdates(); };
    hooks.hasNetworkConnection = [] { return KVXUpdateCheck::hasNetworkConnection(); };
    hooks.warnFileSize = [this](qint64 bytes) { return warnFileSize(bytes); };
    window->setShellHooks(hooks);
}

void KVXShell::chooseLanguage()
{
    m_languageWidget->exec();
}

KVXWindowHooks::FileSizeAnswer KVXShell::warnFileSize(qint64 bytes)
{
    if (!KVXFileSizeDialog::exceedsThreshold(bytes, KVXFileSizeConfigDialog::storedFileSize()))
        return {};
    KVXFileSizeDialog dialog(m_window,
                             KVXMainWindow::tr("Diese Datei hat eine Größe von %1 MB.\nSie können "
                                               "eine Folgedatei anlegen, indem Sie die Stammdaten "
                                               "exportieren.")
                                 .arg(KVXFileSizeDialog::sizeInMegabytes(bytes)));
    dialog.exec();
    KVXWindowHooks::FileSizeAnswer answer;
    answer.dontShowAgain = dialog.dontShowAgain();
    answer.exportWanted = dialog.wasConfirmed();
    return answer;
}

namespace {
// The boxes keep the title older versions showed; users and their help texts know them by it.
QString updateCheckTitle()
{
    return KVXMainWindow::tr("Update Test");
}
} // namespace

void KVXShell::checkForUpdates()
{
    // The answer to the running request is still to come.
    if (m_updateReply)
        return;
    // The user asked for the check, not for its answers: they may be
    // typing on in the report when one comes up.
    const KVXMessage::UnwatchedWork unwatched;
    const QString title = updateCheckTitle();
    if (!KVXUpdateCheck::isServerConfigured()) {
        KVXMessage::information(
            m_window, title,
            KVXMainWindow::tr("Für diese Ausgabe des Programms ist kein Update-Server "
                              "eingerichtet.\nDie Prüfung auf Updates ist daher nicht möglich."));
        return;
    }
    // A host the build names that is no host: no request could reach it,
    // whatever the connection.
    if (!KVXUpdateCheck::endpoint().isValid()) {
        KVXMessage::information(
            m_window, title,
            KVXMainWindow::tr("Für diese Ausgabe des Programms ist kein nutzbarer Update-Server "
                              "eingerichtet.\nDie Prüfung auf Updates ist daher nicht möglich."));
        return;
    }
    const QString missing = KVXUpdateCheck::missingFileMessage(KVXUpdateCheck::programFolder());
    if (!missing.isEmpty()) {
        KVXMessage::critical(m_window, title, missing);
        return;
    }
    if (!KVXUpdateCheck::isOnline()) {
        KVXMessage::critical(
            m_window, title,
            KVXMainWindow::tr("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.\n"
                              "Bitte stellen Sie die Verbindung her und versuchen Sie es "
                              "anschließend erneut."));
        return;
    }

    // Only the status counts: the body is never read, and the reply ends
    // at the checker's own bounds, so a server that accepts and never
    // answers, or answers without end, costs neither minutes nor memory.
    m_updateReply
        = KVXUpdateRequest::send(KVXUpdateCheck::endpoint(), KVXUpdateCheck::idleTimeout(),
                                 KVXUpdateCheck::totalTimeout(), this);
    connect(m_updateReply, &KVXBoundedReply::finished, this, &KVXShell::networkReplyFinished);
}

void KVXShell::networkReplyFinished()
{
    KVXBoundedReply *reply = m_updateReply;
    if (!reply)
        return;
    const KVXMessage::UnwatchedWork unwatched;
    const QString title = updateCheckTitle();
    m_updateReply = nullptr;
    reply->deleteLater();
    switch (KVXUpdateRequest::judge(*reply)) {
    case KVXUpdateRequest::Answer::Reachable:
        break;
    case KVXUpdateRequest::Answer::NoConnection:
        KVXMessage::critical(
            m_window, title,
            KVXMainWindow::tr("Die Prüfung auf Updates ist eine Internetverbindung erforderlich.\n"
                              "Bitte stellen Sie die Verbindung her und versuchen Sie es "
                              "anschließend erneut."));
        return;
    case KVXUpdateRequest::Answer::Unreachable:
        KVXMessage::critical(m_window, title,
                             KVXMainWindow::tr("Der Updateserver ist nicht erreichbar.\nBitte "
                                               "versuchen sie es später erneut."));
        return;
    }
    startChecker();
}

void KVXShell::startChecker()
{
    // Its notice comes up while the user may still be typing in the report:
    // held as at start-up, so that no key meant elsewhere answers it unseen.
    // Ends with the program, as the one started with it does.
    auto *checker = new QProcess(this);
    if (!KVXUpdateCheck::prepareChecker(*checker, QStringList())) {
        delete checker;
        return;
    }
    KVXUpdateNotice::askForMarks(*checker);
    new KVXUpdateNotice(checker, checker);
    connect(checker, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), checker,
            &QObject::deleteLater);
    connect(checker, &QProcess::errorOccurred, checker, [checker](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            checker->deleteLater();
    });
    checker->start(QIODevice::ReadOnly);
}
