#include "platform/kvxownnames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace KVXOwnNames {

namespace {
const QLatin1String SettingsCopyBase("WJT-Settings");
const QLatin1String SettingsCopySuffix(".sxf");
const QLatin1String ParkedTag(".~kvxdesk-parked");
const QLatin1String SaveFileSuffix(".new");
const QLatin1String TemporarySuffix(".tmp");
const QLatin1String HandOverPrefix("kvx-");

QByteArray hexDigits(quint64 random)
{
    return QByteArray::number(random, 16).rightJustified(PartRandomDigits, '0');
}

QString sideFilePattern()
{
    return QStringLiteral("(?:%1|%2|%3)?")
        .arg(QRegularExpression::escape(JournalSuffix), QRegularExpression::escape(WalSuffix),
             QRegularExpression::escape(WalIndexSuffix));
}
} // namespace

QString withoutDocumentSuffix(const QString &fileName)
{
    return fileName.endsWith(DocumentSuffix)
        ? fileName.left(fileName.size() - DocumentSuffix.size())
        : fileName;
}

bool carriesMark(const QString &fileName)
{
    return fileName.contains(TemporaryMark);
}

QString numberedName(const QString &base, int number, const QString &suffix)
{
    // Put together, not through arg(): a "%1" in a folder's name stays as it is.
    return base + QLatin1Char('.') + QString::number(number).rightJustified(2, QLatin1Char('0'))
        + suffix;
}

QString firstFreeNumbered(const QString &base, const QString &suffix,
                          const std::function<bool(const QString &)> &isFree)
{
    QString candidate = base + suffix;
    for (int number = 1; !isFree(candidate); ++number)
        candidate = numberedName(base, number, suffix);
    return candidate;
}

QString backupName(const QString &documentPath, int generation)
{
    return generation == 0 ? documentPath + BackupSuffix
                           : numberedName(documentPath, generation, BackupSuffix);
}

// Ends in ".bak" like every generation, and carries the mark.
QString parkedBackupName(const QString &documentPath)
{
    return documentPath + ParkedTag + BackupSuffix;
}

QString settingsCopyName(const QString &folder, int generation)
{
    return numberedName(QDir(folder).absoluteFilePath(SettingsCopyBase), generation + 1,
                        SettingsCopySuffix);
}

QString parkedSettingsCopyName(const QString &folder)
{
    return QDir(folder).absoluteFilePath(SettingsCopyBase) + ParkedTag + SettingsCopySuffix;
}

QString workingCopyName(const QString &documentPath)
{
    return documentPath + WorkingCopySuffix;
}

QString parkedSideName(const QString &generation, const QLatin1String &suffix)
{
    return generation + QLatin1Char('.') + Mark + suffix;
}

QByteArray partName(const QByteArray &workingCopy, quint64 random)
{
    return workingCopy + QByteArray(PartMark.data(), PartMark.size()) + hexDigits(random)
        + QByteArray(PartSuffix.data(), PartSuffix.size());
}

QByteArray placedNoteName(const QByteArray &partName)
{
    return partName.left(partName.size() - PartSuffix.size())
        + QByteArray(PlacedNoteSuffix.data(), PlacedNoteSuffix.size());
}

QByteArray saveFileName(const QByteArray &target, quint64 random)
{
    return target + QByteArray(SaveFileMark.data(), SaveFileMark.size()) + hexDigits(random)
        + QByteArray(SaveFileSuffix.data(), SaveFileSuffix.size());
}

bool isSaveFileOf(const QString &targetName, const QString &fileName)
{
    const Named found = named(fileName, Kind::SaveFile);
    return found.kind == Kind::SaveFile && found.target == targetName;
}

QString copyTemporaryTemplate(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    return target.absolutePath() + QStringLiteral("/~") + target.fileName() + TemporaryMark
        + QStringLiteral("XXXXXX") + TemporarySuffix;
}

QString copyTemporaryTarget(const QString &fileName)
{
    return named(fileName, Kind::CopyTemporary).target;
}

QByteArray placingTemporaryName(const QByteArray &fileName, pid_t pid, int attempt,
                                const QByteArray &host)
{
    return '.' + fileName + QByteArray(TemporaryMark.data(), TemporaryMark.size())
        + QByteArray::number(pid) + '-' + QByteArray::number(attempt)
        + (host.isEmpty() ? QByteArray() : '@' + host)
        + QByteArray(TemporarySuffix.data(), TemporarySuffix.size());
}

bool isPlacingTemporary(const QString &fileName, qint64 *pid, QString *host)
{
    const Named found = named(fileName, Kind::PlacingTemporary);
    if (found.kind == Kind::None)
        return false;
    if (pid)
        *pid = found.pid;
    if (host)
        *host = found.host;
    return true;
}

const QByteArray &hostName()
{
    static const QByteArray name = [] {
        char raw[256] = {};
        if (::gethostname(raw, sizeof raw - 1) != 0)
            return QByteArray();
        QByteArray kept;
        for (const char *c = raw; *c && kept.size() < 32; ++c) {
            if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
                || *c == '-' || *c == '.')
                kept += *c;
        }
        return kept;
    }();
    return name;
}

QString runFolderTemplate(qint64 pid)
{
    const QString host = QString::fromLatin1(hostName());
    return Mark + QLatin1Char('-') + QString::number(pid)
        + (host.isEmpty() ? QString() : QLatin1Char('@') + host) + QStringLiteral("-XXXXXX");
}

bool isRunFolder(const QString &fileName, qint64 *pid, QString *host)
{
    const Named found = named(fileName, Kind::RunFolder);
    if (found.kind == Kind::None)
        return false;
    if (pid)
        *pid = found.pid;
    if (host)
        *host = found.host;
    return true;
}

QByteArray runFolderMark(qint64 pid, const QString &host)
{
    return "kvxdesk " + QByteArray::number(pid) + '@' + host.toLatin1() + '\n';
}

QString unsavedWorkingCopyName(const QString &documentPath,
                               const std::function<bool(const QString &)> &isFree)
{
    const QFileInfo document(documentPath);
    const QString base = document.absoluteDir().filePath(withoutDocumentSuffix(document.fileName())
                                                         + UnsavedWorkingCopyTag);
    return firstFreeNumbered(base, DocumentSuffix, isFree);
}

QString handOverFolderName(quint64 random)
{
    return HandOverPrefix + QString::number(random, 36);
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return "none";
    case Kind::PlacingTemporary:
        return "placing temporary";
    case Kind::CopyTemporary:
        return "copy temporary";
    case Kind::SaveFile:
        return "save file";
    case Kind::CopyPart:
        return "copy part";
    case Kind::CopyPartSideFile:
        return "copy part side file";
    case Kind::PlacedNote:
        return "placed note";
    case Kind::RunFolder:
        return "run folder";
    case Kind::HandOverFolder:
        return "hand-over folder";
    }
    return "?";
}

bool namesFolder(Kind kind)
{
    return kind == Kind::RunFolder || kind == Kind::HandOverFolder;
}

namespace {
// Each pattern's first group is the target, where the kind has one; a
// run's number and host follow.
const QRegularExpression &patternOf(Kind kind)
{
    const auto make = [](const QString &pattern) {
        return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
    };
    const auto e = [](const QLatin1String &text) { return QRegularExpression::escape(text); };
    static const QString random = QStringLiteral("[0-9a-f]{%1}").arg(PartRandomDigits);
    static const QRegularExpression none(QStringLiteral("(?!)"));
    static const QRegularExpression placing
        = make(QStringLiteral("^\\.(.+)%1([0-9]{1,9})-[0-9]{1,3}(?:@([A-Za-z0-9.-]{1,32}))?%2$")
                   .arg(e(TemporaryMark), e(TemporarySuffix)));
    static const QRegularExpression copy = make(
        QStringLiteral("^~(.+)%1[A-Za-z0-9]{6}%2$").arg(e(TemporaryMark), e(TemporarySuffix)));
    static const QRegularExpression save
        = make(QStringLiteral("^(.+)%1%2%3$").arg(e(SaveFileMark), random, e(SaveFileSuffix)));
    static const QRegularExpression part
        = make(QStringLiteral("^(.+)%1%2%3$").arg(e(PartMark), random, e(PartSuffix)));
    // The side file's target is the part: the name without the side suffix.
    static const QRegularExpression partSide
        = make(QStringLiteral("^(.+%1%2%3)(?:%4|%5|%6)$")
                   .arg(e(PartMark), random, e(PartSuffix), e(JournalSuffix), e(WalSuffix),
                        e(WalIndexSuffix)));
    static const QRegularExpression note
        = make(QStringLiteral("^(.+%1%2)%3$").arg(e(PartMark), random, e(PlacedNoteSuffix)));
    static const QRegularExpression run
        = make(QStringLiteral("^()%1-([0-9]{1,9})(?:@([A-Za-z0-9.-]{1,32}))?-[A-Za-z0-9]{6}$")
                   .arg(e(Mark)));
    static const QRegularExpression handOver = make(QStringLiteral("^%1").arg(e(HandOverPrefix)));
    switch (kind) {
    case Kind::PlacingTemporary:
        return placing;
    case Kind::CopyTemporary:
        return copy;
    case Kind::SaveFile:
        return save;
    case Kind::CopyPart:
        return part;
    case Kind::CopyPartSideFile:
        return partSide;
    case Kind::PlacedNote:
        return note;
    case Kind::RunFolder:
        return run;
    case Kind::HandOverFolder:
        return handOver;
    case Kind::None:
        break;
    }
    return none;
}
} // namespace

Named named(const QString &fileName, Kind kind)
{
    Named found;
    const QRegularExpressionMatch match = patternOf(kind).match(fileName);
    if (!match.hasMatch())
        return found;
    found.kind = kind;
    found.target = match.captured(1);
    if (kind == Kind::PlacedNote)
        found.target += PartSuffix;
    if (kind == Kind::PlacingTemporary || kind == Kind::RunFolder) {
        found.pid = match.captured(2).toLongLong();
        found.host = match.captured(3);
    }
    return found;
}

Named whatIs(const QString &fileName)
{
    for (const Kind kind : SweptKinds) {
        const Named found = named(fileName, kind);
        if (found.kind != Kind::None)
            return found;
    }
    return Named();
}

bool isOwnFileBeside(const QString &documentPath, const QString &path)
{
    if (documentPath.isEmpty())
        return false;
    const QFileInfo document(documentPath);
    const QFileInfo file(path);
    if (file.absolutePath() != document.absolutePath())
        return false;
    const QString name = file.fileName();
    if (carriesMark(name))
        return true;
    const QString side = sideFilePattern();
    const QString backups
        = QStringLiteral("(?:%1|\\.[0-9]{2,}%1)").arg(QRegularExpression::escape(BackupSuffix));
    const QString damaged = QStringLiteral("%1%2(?:[0-9]+)?")
                                .arg(QRegularExpression::escape(WorkingCopySuffix),
                                     QRegularExpression::escape(DamagedTag));
    // Named after the document: its backups, its working copy and a damaged
    // one set aside, and the side files of each and of the document itself.
    const QRegularExpression namedAfter(
        QStringLiteral("^%1(?:%2|%3|%4)?%5$")
            .arg(QRegularExpression::escape(document.fileName()), backups,
                 QRegularExpression::escape(WorkingCopySuffix), damaged, side),
        QRegularExpression::DotMatchesEverythingOption);
    if (name != document.fileName() && namedAfter.match(name).hasMatch())
        return true;
    // A side file found beside the working copy that was not its own, set aside.
    const QRegularExpression sideAside(
        QStringLiteral("^%1%2(?:%3|%4|%5)%6[0-9]*$")
            .arg(QRegularExpression::escape(document.fileName()),
                 QRegularExpression::escape(WorkingCopySuffix),
                 QRegularExpression::escape(JournalSuffix), QRegularExpression::escape(WalSuffix),
                 QRegularExpression::escape(WalIndexSuffix), QRegularExpression::escape(AsideTag)),
        QRegularExpression::DotMatchesEverythingOption);
    if (sideAside.match(name).hasMatch())
        return true;
    // A killed run's working copy set aside, named after the document
    // without its suffix.
    const QRegularExpression unsaved(
        QStringLiteral("^%1%2(?:\\.[0-9]{2,})?%3%4$")
            .arg(QRegularExpression::escape(withoutDocumentSuffix(document.fileName())),
                 QRegularExpression::escape(UnsavedWorkingCopyTag),
                 QRegularExpression::escape(DocumentSuffix), side),
        QRegularExpression::DotMatchesEverythingOption);
    return unsaved.match(name).hasMatch();
}

} // namespace KVXOwnNames
