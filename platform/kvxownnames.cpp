/*
 * Builds the names the program gives its own files and folders, and reads such names back. Names
 * are joined from fixed marks and suffixes plus numbers, a process id, a host or random digits;
 * where a name may be taken, firstFreeNumbered counts on until the caller's isFree accepts one.
 * The way back uses regular expressions made from the same constants: named() tests one kind and
 * splits out its target, pid and host, while isOwnFileBeside() answers for files kept beside a
 * document. A builder and its pattern must change together, or files already on disk are no longer
 * recognised. No file is made or opened here.
 */
#include "platform/kvxownnames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

namespace KVXOwnNames {

namespace {
const QLatin1String SettingsCopyBase("WJT-Settings");
const QLatin1String SettingsCopySuffix(".sxf");
// Begins with TemporaryMark, so carriesMark() recognises parked names without a pattern of their
// own.
const QLatin1String ParkedTag(".~kvxdesk-parked");
const QLatin1String SaveFileSuffix(".new");
const QLatin1String TemporarySuffix(".tmp");
const QLatin1String HandOverPrefix("kvx-");

// Lower-case hex, padded with zeros to PartRandomDigits: 255 becomes "00000000000000ff". The
// patterns in patternOf() ask for exactly that many digits from 0-9a-f, so a name without the
// padding would not be found again.
QByteArray hexDigits(quint64 random)
{
    return QByteArray::number(random, 16).rightJustified(PartRandomDigits, '0');
}

// A fragment for the end of a larger pattern. It may match nothing, so one pattern covers a file
// and its side files; the group does not capture, so it leaves the numbering of other groups
// alone.
QString sideFilePattern()
{
    return QStringLiteral("(?:%1|%2|%3)?")
        .arg(QRegularExpression::escape(JournalSuffix), QRegularExpression::escape(WalSuffix),
             QRegularExpression::escape(WalIndexSuffix));
}
} // namespace

// The comparison is case-sensitive: "Bau.wj2" gives "Bau", while "Bau.WJ2" comes back unchanged.
QString withoutDocumentSuffix(const QString &fileName)
{
    return fileName.endsWith(DocumentSuffix)
        ? fileName.left(fileName.size() - DocumentSuffix.size())
        : fileName;
}

// Looks for the mark with its leading dot and its hyphen. A run folder's name starts with
// "~kvxdesk-" without the dot and does not count here.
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

// isFree must hold a callable, since it is asked at least once. The loop has no upper limit and
// ends when isFree accepts a name. Nothing is created or reserved, so the answer holds for the
// moment of the question.
QString firstFreeNumbered(const QString &base, const QString &suffix,
                          const std::function<bool(const QString &)> &isFree)
{
    QString candidate = base + suffix;
    for (int number = 1; !isFree(candidate); ++number)
        candidate = numberedName(base, number, suffix);
    return candidate;
}

// Generation 0 is the newest and has no number; generation 1 is "F.wj2.01.bak".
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

// Unlike the backups, the newest copy is numbered too, hence the + 1: generation 0 gives
// "WJT-Settings.01.sxf".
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

// The SQLite suffixes start with a hyphen, so Mark and suffix join to ".~kvxdesk-journal", which
// contains TemporaryMark. That is how carriesMark() knows these names; a suffix without the hyphen
// would break it.
QString parkedSideName(const QString &generation, const QLatin1String &suffix)
{
    return generation + QLatin1Char('.') + Mark + suffix;
}

QByteArray partName(const QByteArray &workingCopy, quint64 random)
{
    return workingCopy + QByteArray(PartMark.data(), PartMark.size()) + hexDigits(random)
        + QByteArray(PartSuffix.data(), PartSuffix.size());
}

// Cuts off as many bytes as PartSuffix has, without looking at them, so the argument must be a
// name made by partName(). named() makes the same exchange backwards for a PlacedNote.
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

// The kind is checked as well as the target, because a name that does not match leaves the target
// empty and would otherwise equal an empty targetName.
bool isSaveFileOf(const QString &targetName, const QString &fileName)
{
    const Named found = named(fileName, Kind::SaveFile);
    return found.kind == Kind::SaveFile && found.target == targetName;
}

// mkostemps needs the six X directly before the suffix and replaces them: "/d/Bau.wj2" gives the
// template "/d/~Bau.wj2.~kvxdesk-XXXXXX.tmp".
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

// Either pointer may be null. When the name does not match, both outputs keep their old values.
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

// Worked out at the first call and then kept, so the names made during one run agree even if the
// machine is renamed meanwhile. A failing gethostname gives the empty name.
const QByteArray &hostName()
{
    static const QByteArray name = [] {
        // Zero-filled and passed one byte short, so the text ends in a zero even where a long host
        // name is cut.
        char raw[256] = {};
        if (::gethostname(raw, sizeof raw - 1) != 0)
            return QByteArray();
        QByteArray kept;
        // Drops other characters instead of replacing them, so "my_pc" becomes "mypc". The kept
        // set and the limit of 32 match the host group in patternOf(); widening one without the
        // other makes names that cannot be read back.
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

// The "@" is written even for an empty host, unlike in the folder's name: pid 4711 without a host
// gives "kvxdesk 4711@" and a line end.
QByteArray runFolderMark(qint64 pid, const QString &host)
{
    return "kvxdesk " + QByteArray::number(pid) + '@' + host.toLatin1() + '\n';
}

namespace {
const QLatin1String UnsavedWorkingCopyTag(".unsaved_workingcopy");
const QLatin1String DropboxBackupTag(".dropbox_backup");
const QLatin1String LocalBackupTag(".local_backup");
const QLatin1String IntactBackupTag(".intact_backup");
const QLatin1String DamagedTag(".damaged");
const QLatin1String FoundTag(".found");
const QLatin1String LinkedTag(".linked");
const QLatin1String ForeignSideFileTag(".aside");
const QLatin1String TemporaryFilePrefix("wjt_temp.");
// isKeptStateName() spells out this layout digit by digit, so a change here needs the same change
// there.
const QLatin1String KeptStateTimeFormat("yyyy-MM-dd hh-mm");

QLatin1String tagOf(KeptCopy copy)
{
    switch (copy) {
    case KeptCopy::UnsavedWorkingCopy:
        return UnsavedWorkingCopyTag;
    case KeptCopy::DropboxBackup:
        return DropboxBackupTag;
    case KeptCopy::LocalBackup:
        return LocalBackupTag;
    case KeptCopy::IntactBackup:
        break;
    }
    return IntactBackupTag;
}

QLatin1String tagOf(SetAside why)
{
    switch (why) {
    case SetAside::Damaged:
        return DamagedTag;
    case SetAside::Found:
        return FoundTag;
    case SetAside::Linked:
        return LinkedTag;
    case SetAside::ForeignSideFile:
        break;
    }
    return ForeignSideFileTag;
}

// The words a kept state's name says what it holds with, in the user's
// language.
QString wordsOf(KeptState state)
{
    return state == KeptState::DocumentFile
        ? QCoreApplication::translate("KVXOwnNames", "Dateistand")
        : QCoreApplication::translate("KVXOwnNames", "nicht gespeicherte Arbeit");
}

// A number as the numbered names carry it, before their suffix.
const QLatin1String NumberPattern("(?:\\.[0-9]{2,})?");
} // namespace

// documentName is a bare file name. The result ends in DocumentSuffix whatever the document ended
// in: "Bau.wj2" as LocalBackup gives "Bau.local_backup.wj2", and "Bau.old" gives
// "Bau.old.local_backup.wj2".
QString keptCopyName(const QString &folder, const QString &documentName, KeptCopy copy,
                     const IsFree &isFree)
{
    const QString base = QDir(folder).filePath(withoutDocumentSuffix(documentName) + tagOf(copy));
    return firstFreeNumbered(base, DocumentSuffix, isFree);
}

QString unsavedWorkingCopyName(const QString &documentPath, const IsFree &isFree)
{
    const QFileInfo document(documentPath);
    return keptCopyName(document.absolutePath(), document.fileName(), KeptCopy::UnsavedWorkingCopy,
                        isFree);
}

bool isKeptCopyName(const QString &documentName, const QString &fileName)
{
    QStringList tags;
    for (const KeptCopy copy : KeptCopies)
        tags << QRegularExpression::escape(tagOf(copy));
    // The pieces go in through one arg() call, which does not look for placeholders in inserted
    // text, so a "%2" in a document's name stays as it is. For "Bau.wj2" the pattern accepts
    // "Bau.local_backup.01.wj2-wal", for example.
    const QRegularExpression pattern(
        QStringLiteral("^%1(?:%2)%3%4%5$")
            .arg(QRegularExpression::escape(withoutDocumentSuffix(documentName)),
                 tags.join(QLatin1Char('|')), NumberPattern,
                 QRegularExpression::escape(DocumentSuffix), sideFilePattern()),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(fileName).hasMatch();
}

namespace {
// The document's name without its last suffix, and that suffix with its
// dot ("" where it has none).
QPair<QString, QString> stemAndSuffix(const QString &documentName)
{
    const int dot = documentName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden file's name, not a suffix: ".wj2" is all stem.
    if (dot <= 0)
        return { documentName, QString() };
    return { documentName.left(dot), documentName.mid(dot) };
}
} // namespace

// The time is local and goes down to the minute, so a second state within the same minute gets a
// number: "Bau (Dateistand 2026-12-13 09-30).01.wj2". The document's own suffix is kept, whatever
// it is.
QString keptStateName(const QString &documentPath, KeptState state, qint64 secsSinceEpoch,
                      const IsFree &isFree)
{
    const QFileInfo document(documentPath);
    const auto [stem, suffix] = stemAndSuffix(document.fileName());
    const QString time
        = QDateTime::fromSecsSinceEpoch(secsSinceEpoch).toString(KeptStateTimeFormat);
    // Put together, not through arg(): a "%1" in the name stays as it is.
    const QString base = document.absoluteDir().filePath(
        stem + QStringLiteral(" (") + wordsOf(state) + QLatin1Char(' ') + time + QLatin1Char(')'));
    return firstFreeNumbered(base, suffix, isFree);
}

bool isKeptStateName(const QString &documentName, const QString &fileName)
{
    const auto [stem, suffix] = stemAndSuffix(documentName);
    // The words come from the translation in force at the call, the same source keptStateName()
    // takes them from.
    QStringList words;
    for (const KeptState state : KeptStates)
        words << QRegularExpression::escape(wordsOf(state));
    const QRegularExpression pattern(
        QStringLiteral("^%1 \\((?:%2) [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}\\)%3%4%5$")
            .arg(QRegularExpression::escape(stem), words.join(QLatin1Char('|')), NumberPattern,
                 QRegularExpression::escape(suffix), sideFilePattern()),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(fileName).hasMatch();
}

QString setAsideName(const QString &path, SetAside why, const IsFree &isFree)
{
    return firstFreeNumbered(path, tagOf(why), isFree);
}

QString temporaryFileName(const QString &folder, quint64 ticks, quint32 random,
                          const QString &suffix, const IsFree &isFree)
{
    const QString base = folder + QLatin1Char('/') + TemporaryFilePrefix + QString::number(ticks)
        + QLatin1Char('.') + QString::number(random);
    // Null and empty differ: a null suffix adds nothing, while an empty one that is not null still
    // adds the dot.
    return firstFreeNumbered(base, suffix.isNull() ? QString() : QLatin1Char('.') + suffix, isFree);
}

QString handOverFolderName(quint64 random)
{
    return HandOverPrefix + QString::number(random, 36);
}

// Has no random part, so later runs under the same account arrive at the same folder.
QString temporaryNewDocumentsFolderName(uint uid)
{
    return Mark + QStringLiteral("-new-documents-") + QString::number(uid);
}

QString newDocumentName(quint64 random)
{
    return Mark + QStringLiteral("-new-")
        + QStringLiteral("%1").arg(random, PartRandomDigits, 16, QLatin1Char('0')) + DocumentSuffix;
}

// The new folder lies in the root's parent: "/c/handover" gives "/c/handover-XXXXXX". Pass root
// without a slash at its end, or QFileInfo takes the root itself for the parent.
QString spareHandOverFolderTemplate(const QString &root)
{
    return QFileInfo(root).absolutePath() + QLatin1Char('/') + HandOverRootName
        + QStringLiteral("-XXXXXX");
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
    case Kind::SpareHandOverFolder:
        return "spare hand-over folder";
    case Kind::NewDocument:
        return "new document";
    }
    return "?";
}

bool namesFolder(Kind kind)
{
    return kind == Kind::RunFolder || kind == Kind::HandOverFolder
        || kind == Kind::SpareHandOverFolder;
}

namespace {
// Each pattern's first group is the target, where the kind has one; a
// run's number and host follow.
const QRegularExpression &patternOf(Kind kind)
{
    // The option lets "." match a line break too, which a file name may contain.
    const auto make = [](const QString &pattern) {
        return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
    };
    const auto e = [](const QLatin1String &text) { return QRegularExpression::escape(text); };
    static const QString random = QStringLiteral("[0-9a-f]{%1}").arg(PartRandomDigits);
    // An empty negative lookahead cannot match, so Kind::None fits no name.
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
    // The empty first group stands in for the missing target, so pid and host are groups 2 and 3
    // as for a placing temporary. A host may contain hyphens: "~kvxdesk-4711@my-pc-a1B2c3" gives
    // "my-pc", as the last six characters must be left over.
    static const QRegularExpression run
        = make(QStringLiteral("^()%1-([0-9]{1,9})(?:@([A-Za-z0-9.-]{1,32}))?-[A-Za-z0-9]{6}$")
                   .arg(e(Mark)));
    // Tests the beginning of the name alone, so many names fit; the answer means something just
    // for entries under the hand-over root.
    static const QRegularExpression handOver = make(QStringLiteral("^%1").arg(e(HandOverPrefix)));
    // mkdtemp's six letters and digits.
    static const QRegularExpression spareHandOver
        = make(QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(e(HandOverRootName)));
    static const QRegularExpression newDocument
        = make(QStringLiteral("^()%1-new-%2%3$").arg(e(Mark), random, e(DocumentSuffix)));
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
    case Kind::SpareHandOverFolder:
        return spareHandOver;
    case Kind::NewDocument:
        return newDocument;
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
    // The pattern captures up to the hex digits, without ".placed"; adding ".part" gives the name
    // of the part the note belongs to.
    if (kind == Kind::PlacedNote)
        found.target += PartSuffix;
    if (kind == Kind::PlacingTemporary || kind == Kind::RunFolder) {
        found.pid = match.captured(2).toLongLong();
        found.host = match.captured(3);
    }
    return found;
}

// The first matching kind wins, so the order of SweptKinds counts: a save file of a target called
// "kvx-a" is found as SaveFile before the loose "kvx-" prefix is tried. NewDocument is not among
// the swept kinds and comes back as None.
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
    // Compares the folders as text, without resolving symbolic links; the same folder reached by
    // two paths counts as two.
    if (file.absolutePath() != document.absolutePath())
        return false;
    const QString name = file.fileName();
    // The mark is enough, whichever document in the folder the name was made for.
    if (carriesMark(name))
        return true;
    const auto e = [](const QString &text) { return QRegularExpression::escape(text); };
    const QString side = sideFilePattern();
    // Accepts ".bak" and ".01.bak" but not ".alt.bak", since digits alone may stand between the
    // document's name and the suffix.
    const QString backups = QStringLiteral("(?:%1|\\.[0-9]{2,}%1)").arg(e(BackupSuffix));
    // Named after the document: its backups and its working copy, and the
    // side files of each and of the document itself.
    const QRegularExpression namedAfter(
        QStringLiteral("^%1(?:%2|%3)?%4$")
            .arg(e(document.fileName()), backups, e(WorkingCopySuffix), side),
        QRegularExpression::DotMatchesEverythingOption);
    // Both parts after the document's name are optional in the pattern, so it also matches the
    // document itself; the first comparison keeps that from counting as one of the program's
    // files.
    if (name != document.fileName() && namedAfter.match(name).hasMatch())
        return true;
    // The working copy or one of its side files set aside under a tag, with
    // the side files that went along.
    QStringList asideTags;
    for (const SetAside why : SetAsides)
        asideTags << e(tagOf(why));
    // The side suffix can stand in two places: before the tag when a side file itself was set
    // aside ("F.wj2.workingcopy-journal.aside"), and after it when it went along with its working
    // copy ("F.wj2.workingcopy.01.damaged-wal"). The number comes before the tag because
    // setAsideName() passes the tag as the suffix.
    const QRegularExpression setAside(QStringLiteral("^%1%2%3%4(?:%5)%3$")
                                          .arg(e(document.fileName()), e(WorkingCopySuffix), side,
                                               NumberPattern, asideTags.join(QLatin1Char('|'))),
                                      QRegularExpression::DotMatchesEverythingOption);
    if (setAside.match(name).hasMatch())
        return true;
    // Copies and states kept as documents of their own.
    return isKeptCopyName(document.fileName(), name) || isKeptStateName(document.fileName(), name);
}

} // namespace KVXOwnNames
