// The update action's question to an update server, asked of any address:
// the same request, the same bounds and the same judgement as the menu
// action, without the checker's files or the online test around it.
#include "tools/kvxtool/kvxtool.h"

#include "platform/kvxboundedreply.h"
#include "platform/kvxupdaterequest.h"

#include <QElapsedTimer>
#include <QScopedPointer>
#include <QUrl>

namespace {

// Sends one request to the given address, waits for it to end and prints how the program judges
// the reply, together with the status, the way it ended, the header bytes read and the time taken.
// The request runs under the default idle and total time limits, and judging comes only after the
// wait. The wording of the ending is for the reader alone: the exit code follows the judgement, 0
// for reachable and 1 otherwise.
QString outcomeText(const KVXBoundedReply &reply)
{
    switch (reply.outcome()) {
    case KVXBoundedReply::Complete:
        return QStringLiteral("Status erhalten");
    case KVXBoundedReply::TooLarge:
        return QStringLiteral("Kopf über seine Grenze, abgebrochen");
    case KVXBoundedReply::TimedOut:
        return QStringLiteral("Zeitgrenze erreicht, abgebrochen");
    case KVXBoundedReply::Unreadable:
        return QStringLiteral("Statuszeile unlesbar, abgebrochen: %1").arg(reply.errorText());
    case KVXBoundedReply::Failed:
        return QStringLiteral("fehlgeschlagen: %1").arg(reply.errorText());
    // There is no default label, so a compiler that checks enum switches can point out an outcome
    // added later.
    case KVXBoundedReply::Running:
        break;
    }
    return QStringLiteral("läuft");
}

int runUpdateCheck(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("update-check"));
    const QUrl url(args.first());
    // The host is tested as well because QUrl accepts relative addresses: "example.org" without a
    // scheme is valid but parses as a path with an empty host.
    if (!url.isValid() || url.host().isEmpty()) {
        KvxTool::error(QStringLiteral("Keine gültige Adresse: %1").arg(args.first()));
        return 1;
    }
    // Started before send(), so the printed duration covers issuing the request as well as
    // waiting.
    QElapsedTimer clock;
    clock.start();
    const QScopedPointer<KVXBoundedReply> reply(KVXUpdateRequest::send(
        url, KVXUpdateRequest::DefaultIdleMs, KVXUpdateRequest::DefaultTotalMs));
    reply->waitForFinished();
    const qint64 elapsed = clock.elapsed();

    QString answer;
    const KVXUpdateRequest::Answer judged = KVXUpdateRequest::judge(*reply);
    switch (judged) {
    case KVXUpdateRequest::Answer::Reachable:
        answer = QStringLiteral("erreichbar: das Update-Programm würde gestartet");
        break;
    case KVXUpdateRequest::Answer::NoConnection:
        answer = QStringLiteral("keine Verbindung: \"Die Prüfung auf Updates ist eine "
                                "Internetverbindung erforderlich.\"");
        break;
    case KVXUpdateRequest::Answer::Unreachable:
        answer = QStringLiteral("nicht erreichbar: \"Der Updateserver ist nicht erreichbar.\"");
        break;
    }
    KvxTool::out(QStringLiteral("Antwort: %1").arg(answer));
    KvxTool::out(QStringLiteral("Status: %1").arg(reply->status()));
    KvxTool::out(QStringLiteral("Ende: %1").arg(outcomeText(*reply)));
    KvxTool::out(QStringLiteral("Kopf gelesen: %1 Bytes").arg(reply->headerBytes()));
    KvxTool::out(QStringLiteral("Dauer: %1 ms").arg(elapsed));
    // This is the bound computed from default-constructed limits, not a measurement of this reply.
    KvxTool::out(QStringLiteral("Höchstens gehalten: %1 Bytes")
                     .arg(KVXBoundedReply::heldAtMost(KVXBoundedReply::Limits())));
    return judged == KVXUpdateRequest::Answer::Reachable ? 0 : 1;
}

KVXToolCommand
    updateCheckCommand("update-check", "URL",
                       "asks URL as the update action asks its update server and prints the answer",
                       &runUpdateCheck);

} // namespace
