// Rules over the source tree that the compiler cannot check.
#include "core/kvxsettingsfileformat.h"
#include "tests/common/plantedrows.h"
#include "tests/common/sourcetexts.h"

#include <QDir>
#include <QHash>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

const QStringList ProgramFolders = KvxTest::programFolders();

struct Scan
{
    QStringList offenders; // "folder/file.cpp:line: match"
    int files = 0;
};

// Every line of the C++ sources under the folders that matches the pattern,
// leaving out the files (paths relative to the source root) that skip accepts.
Scan scanSources(const QStringList &folders, const QRegularExpression &pattern,
                 const std::function<bool(const QString &)> &skip = {})
{
    Scan scan;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(folders);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString &relative = it.key();
        if (skip && skip(relative))
            continue;
        if (it.value().isNull()) {
            scan.offenders << relative + QStringLiteral(": nicht lesbar");
            continue;
        }
        ++scan.files;
        int line = 1;
        for (const QString &l : it.value().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = pattern.match(l);
            if (match.hasMatch())
                scan.offenders
                    << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(match.captured(0));
            ++line;
        }
    }
    return scan;
}

// The text of every C++ source under the folders, by path relative to the
// source root.
QMap<QString, QStringList> sourceLines(const QStringList &folders)
{
    QMap<QString, QStringList> sources;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(folders);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (!it.value().isNull())
            sources.insert(it.key(), it.value().split(QLatin1Char('\n')));
    }
    return sources;
}

// A line without its // comment, and the string literals in it.
struct CodeLine
{
    QString code;
    QStringList texts;
};

CodeLine codeOf(const QString &line)
{
    CodeLine result;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = i + 1;
            while (end < line.size() && line.at(end) != c)
                end += line.at(end) == QLatin1Char('\\') ? 2 : 1;
            if (c == QLatin1Char('"'))
                result.texts << line.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('/') && line.mid(i, 2) == QLatin1String("//")) {
            result.code = line.left(i);
            return result;
        }
    }
    result.code = line;
    return result;
}

// The lines of the sources that name or write a file beside the user's data
// past KVXFilePlacing, and how many raw calls the placing itself holds.
// The exemptions that let no line pass go to `stale`.
QStringList placingOffenders(const QMap<QString, QStringList> &sources, int *inOwnerCount,
                             QStringList *stale = nullptr)
{
    const QString owner = QStringLiteral("platform/kvxfileplacing.cpp");
    // verprobe links nothing of the program, the placing included.
    const QString apart = QStringLiteral("updater/");
    KvxTest::LineExemptions exemptions({
        // The harness writes where its command line says.
        { QStringLiteral("tools/kvxtool/cmd_album.cpp"),
          QStringLiteral("copied = QFile::copy(page, args.at(2));") },
        { QStringLiteral("tools/kvxtool/cmd_reportprint.cpp"),
          QStringLiteral("if (QFile::copy(temp.filePath(name), target)) {") },
        { QStringLiteral("tools/kvxtool/cmd_reports.cpp"),
          QStringLiteral("if (!dir.isValid() || !QFile::copy(args.first(), path))") },
        // A script's own file streams, and files the user picked, open
        // through the opener of plain files.
        { QStringLiteral("core/kvxplainfile.cpp"), QStringLiteral("flags |= O_CREAT;") },
        // A script's stream written anew writes the part file of its
        // placing, which it opens by the part's name.
        { QStringLiteral("script/kvxscriptiostream.cpp"),
          QStringLiteral("if (!m_file->open(mode & (QIODevice::ReadWrite | QIODevice::Text))) {") },
        // The program's private temporary folder, which nobody else can
        // reach: the folder itself, its own files, the pictures handed to
        // scripts, the copy a settings file is checked in.
        { QStringLiteral("core/kvxtempdir.cpp"), QStringLiteral("QFile::setPermissions(") },
        { QStringLiteral("core/kvxtempdir.cpp"),
          QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {") },
        { QStringLiteral("core/kvxtempdir.cpp"),
          QStringLiteral(
              "file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);") },
        { QStringLiteral("document/kvxdocument_images.cpp"),
          QStringLiteral("if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)") },
        { QStringLiteral("core/kvxsettingsstore.cpp"),
          QStringLiteral("if (target.open(QIODevice::WriteOnly) && target.write(file.readAll()) "
                         ">= 0") },
    });
    const QRegularExpression raw(
        QStringLiteral("(^|[^\\w])(std)?::(rename|link)\\s*\\(|\\b(renameat2?|linkat)\\s*\\("
                       "|\\bQ(File|Dir)::(rename|link)\\s*\\(|(\\.|->)(rename|link)\\s*\\("
                       // copies, writes and modes by name
                       "|\\bQFile::copy\\s*\\(|\\bQSaveFile\\b"
                       "|(\\bQFile::|\\.|->)setPermissions\\s*\\(|(^|[^\\w])(::)?chmod\\s*\\("
                       // an open for writing, however its mode is spelled or
                       // handed in
                       "|\\bopen\\s*\\([^)]*\\b(WriteOnly|ReadWrite|Append|Truncate)\\b"
                       "|\\bopen\\s*\\(\\s*\\w*([mM]ode|[fF]lags)\\w*\\s*[),]"
                       "|\\bO_CREAT\\b(?!.*\\bO_NOFOLLOW\\b)"));
    // A buffer in memory has no name to write through, and a descriptor
    // opened without following a link none to follow.
    const QRegularExpression inMemory(
        QStringLiteral("\\bbuffer\\.open\\s*\\(|\\bopen\\s*\\(\\s*\\w*[fF]d\\s*,"));
    QStringList offenders;
    int inOwner = 0;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(apart))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            const QString code = codeOf(it.value().at(i)).code;
            if (!raw.match(code).hasMatch() || inMemory.match(code).hasMatch())
                continue;
            if (it.key() == owner) {
                ++inOwner;
                continue;
            }
            if (!exemptions.pass(it.key(), code))
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    if (stale)
        *stale = exemptions.stale();
    *inOwnerCount = inOwner;
    return offenders;
}

// The lines outside the owner of the program's own names beside a document
// (platform/kvxownnames.*) that spell one of those names in a text: a
// backup's, the working copy's, a side file's, a set-aside copy's, a kept
// copy's or state's, a temporary file's or hand-over folder's, or the mark
// of a temporary or parked file. Texts with a space are sentences for the
// user, which may name a suffix; but the words a kept state's name says
// what it holds with are a piece of a name.
QStringList ownNameOffenders(const QMap<QString, QStringList> &sources)
{
    static const QRegularExpression ownName(QStringLiteral(
        "\\.bak\\b|~kvxdesk|\\.workingcopy\\b|unsaved_workingcopy"
        "|\\.damaged\\b|-journal\\b|^-wal$|^-shm$|^\\.(part|placed|aside|found|linked)$"
        "|WJT-Settings|dropbox_backup|local_backup|wjt_temp|mail-XXXXXX"
        "|^/?handover(-XXXXXX)?$"));
    static const QRegularExpression stateWords(
        QStringLiteral("^(?:Dateistand|nicht gespeicherte Arbeit)(?: %\\d+)?$"));
    static const QRegularExpression space(QStringLiteral("\\s"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("platform/kvxownnames.")))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            for (const QString &text : codeOf(it.value().at(i)).texts) {
                if ((!space.match(text).hasMatch() && ownName.match(text).hasMatch())
                    || stateWords.match(text).hasMatch())
                    offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
            }
        }
    }
    return offenders;
}

// The lines that walk a folder outside the one sweep of the program's own
// files (platform/kvxownsweep.cpp), in a file that keeps such files: one of
// the floors that name and sweep them (platform/, core/, document/) or any
// other that names them (KVXOwnNames). A walk of its own would pick its own
// names, follow a link the sweep never follows, or judge a file the owner
// calls a user's. The photos a user adds, the harness's and the benchmarks'
// folders know none of those names.
QStringList sweepOffenders(const QMap<QString, QStringList> &sources)
{
    static const QRegularExpression walk(
        QStringLiteral("\\b(opendir|fdopendir|readdir|scandir|nftw|ftw|glob)\\s*\\("
                       "|\\bentry(Info)?List\\s*\\(|\\bQDirIterator\\b"));
    static const QRegularExpression keeper(QStringLiteral("^(platform|core|document)/"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key() == QLatin1String("platform/kvxownsweep.cpp"))
            continue;
        if (!keeper.match(it.key()).hasMatch()
            && !it.value().join(QLatin1Char('\n')).contains(QLatin1String("KVXOwnNames")))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            if (walk.match(codeOf(it.value().at(i)).code).hasMatch())
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    return offenders;
}

// The places outside the file-state type where a file's own times are read
// (stat's or statx's fields, QFileInfo's times, a function of our own that
// answers with one) or set (utimensat and its kin, QFileDevice::setFileTime):
// each comparison of them has one owner, which names the question it answers
// and the precision it asks at (KVXFileState).
QStringList fileTimeOffenders(const QMap<QString, QStringList> &sources)
{
    static const QRegularExpression time(QStringLiteral(
        "\\bst_[mcab]tim(e|espec)?\\b|\\bstx_[mcab]time\\b"
        "|\\b(utimensat|futimens|futimesat|utimes|lutimes|futimes|utime)\\s*\\("
        "|\\b(lastModified|lastRead|birthTime|metadataChangeTime|fileTime|setFileTime)\\s*\\("
        "|\\bQFileDevice::File(Access|Birth|Metadata|Modification)Time\\b"
        "|\\.created\\s*\\(\\s*\\)"
        // a time the file-state type holds, taken out to be read or compared
        "|\\b(modified|accessed)\\s*\\(\\s*\\)\\s*((\\.|->)\\s*\\w|[<>]|[=!]=)"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key() == QLatin1String("platform/kvxfilestate.cpp"))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            if (time.match(codeOf(it.value().at(i)).code).hasMatch())
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    return offenders;
}

// The places outside the hold of typed-ahead keys (KVXKeysAhead) where a key
// is given to a window as if typed (QWindowSystemInterface's key events) or
// a key event is built to be sent. A key built elsewhere is one of the few
// below, each passing the key at hand on while it is handled, or giving one
// given key again: any other, or one more of them in its file, is a second
// hold whose keys could overtake or lose the ones held.
QStringList keyHoldOffenders(const QMap<QString, QStringList> &sources)
{
    static const QRegularExpression given(
        QStringLiteral("\\bQWindowSystemInterface::handle(\\w*Key\\w*|ShortcutEvent)\\b"));
    static const QRegularExpression built(
        QStringLiteral("\\bQKeyEvent\\s+((const|volatile)\\s+)*\\w+\\s*[({=]|\\bnew\\s+QKeyEvent\\b"
                       "|\\bmake_(unique|shared)\\s*<\\s*QKeyEvent\\s*>|(^|\\W)QKeyEvent\\s*[({]"));
    // File, and how many keys it builds.
    static const QMap<QString, int> passing {
        // Ctrl+Tab in a cell editor goes on at once to the form's pages.
        { QStringLiteral("widgets/kvxitemdelegate_eventfilter.cpp"), 1 },
        // The key that leaves a suggestion list goes on at once to its field.
        { QStringLiteral("widgets/kvxcompleter.cpp"), 1 },
        // A letter on the project form's address tick goes on at once to
        // its picker.
        { QStringLiteral("mainwindow/kvxprojectdatawidget.cpp"), 1 },
        // The Tab or Return that offered a new name in a picker goes on once
        // the name's question is answered.
        { QStringLiteral("widgets/cwjcompanycombobox.cpp"), 1 },
        // The key that opened the time recording goes to its table once the
        // dialog is active (the keys typed after it are the hold's).
        { QStringLiteral("widgets/kvxtimerecordingwidget.cpp"), 1 },
    };
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("core/kvxkeysahead.")))
            continue;
        int builtHere = 0;
        for (int i = 0; i < it.value().size(); ++i) {
            const QString code = codeOf(it.value().at(i)).code;
            const bool isBuilt = built.match(code).hasMatch();
            if (isBuilt)
                ++builtHere;
            if (given.match(code).hasMatch() || (isBuilt && builtHere > passing.value(it.key(), 0)))
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    return offenders;
}

// The places outside the record-row builder (printout/cwjrecordrow.*) that
// split a row of their own: a container of rows of cell parts, however the
// containers and the parts are spelled (a row of cell parts named for
// nesting included), a row made from its parts, or a line type of its own.
QStringList recordRowOffenders(const QMap<QString, QStringList> &sources)
{
    const QString container
        = QStringLiteral("(?:Q(?:Vector|List|VarLengthArray)|std::(?:vector|deque|list))\\s*<\\s*"
                         "(?:const\\s+)?");
    const QString cellParts = QStringLiteral("(?:CWjCellParts\\b|%1CWjRowPart\\b)").arg(container);
    const QRegularExpression split(
        QStringLiteral("%1%1%2|\\busing\\s+\\w+\\s*=\\s*%1%2|\\btypedef\\s+%1%2")
            .arg(container, cellParts)
        + QStringLiteral("|\\bCWjRecordRow\\s*[({]|:\\s*(public\\s+)?CWjRowPart\\b"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("printout/cwjrecordrow.")))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            if (split.match(codeOf(it.value().at(i)).code).hasMatch())
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    return offenders;
}

// The places in the tests that check a state after waiting a while for it
// on the clock: a clock wait (QTest::qWait) right before a check, or a loop
// that waits on the clock until a state came (a poll by hand). On a stalled
// machine the while passes before the state comes, and the check fails; a
// wait for the state (QTest::qWaitFor, QTRY_*, KvxTest::drainEvents or
// KvxTest::untilItTakesKeys) waits as long as it takes. A wait that is a
// user's pause, after which nothing may have moved, is named in the list.
QStringList clockWaitOffenders(const QMap<QString, QStringList> &sources,
                               QStringList *stale = nullptr)
{
    static const QRegularExpression wait(QStringLiteral("\\bqWait\\s*\\("));
    static const QRegularExpression check(
        QStringLiteral("^\\s*(QVERIFY\\w*|QCOMPARE|QFAIL)\\s*\\("));
    static const QRegularExpression loop(QStringLiteral("^\\s*(for|while)\\s*\\("));
    KvxTest::LineExemptions exemptions({
        // The user pauses at the row's pace after the dialog came up, and
        // the keyboard must still be where it was.
        { QStringLiteral("tests/app/tst_keysafteradd.cpp"),
          QStringLiteral("QTest::qWait(delay);") },
        // The same after a click into the field.
        { QStringLiteral("tests/mainwindow/tst_typedfields.cpp"),
          QStringLiteral("QTest::qWait(delay);") },
    });
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        QStringList code;
        for (const QString &line : it.value())
            code << codeOf(line).code;
        for (int i = 0; i < code.size(); ++i) {
            if (!wait.match(code.at(i)).hasMatch())
                continue;
            int next = i + 1;
            while (next < code.size() && code.at(next).trimmed().isEmpty())
                ++next;
            int previous = i - 1;
            while (previous >= 0 && code.at(previous).trimmed().isEmpty())
                --previous;
            const bool checked = next < code.size() && check.match(code.at(next)).hasMatch();
            const bool polled = loop.match(code.at(i)).hasMatch()
                || (previous >= 0 && loop.match(code.at(previous)).hasMatch()
                    && !code.at(previous).trimmed().endsWith(QLatin1Char('{')));
            if (!checked && !polled)
                continue;
            if (!exemptions.pass(it.key(), code.at(i)))
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    if (stale)
        *stale = exemptions.stale();
    return offenders;
}

// The places in the cell editors' sources where a dialog, a box or a menu runs
// past KVXEditorDialogScope, whose ask() and show() hand the editor's code
// nothing to go on once the editor went under the window. The editors are
// found from the code: the widgets the item delegate creates, their bases
// among the shared widgets, and every file that runs a dialog of an editor
// (it includes the scope). A run is a box, a dialog's or menu's exec, a file
// dialog, or a call of a function of the shared widgets that runs one
// unguarded itself; such a function is fine only where every editor's call
// of it is guarded, so a slot that shows a box unguarded is found.
QStringList editorDialogOffenders(const QMap<QString, QStringList> &sources)
{
    const QString scopeHeader = QStringLiteral("widgets/kvxeditordialogscope.h");
    struct Function
    {
        QString file;
        QString name;
        QString qualified; // Class::name, or the name of a free function
        int from = 0; // the header's offset in the file's code
        int to = 0;
    };
    QMap<QString, QString> code; // comments left out, line by line
    QList<Function> functions;
    static const QRegularExpression definition(QStringLiteral(
        "^(?=\\S)(?![#{}]|namespace\\b|class\\b|struct\\b|using\\b|[A-Z0-9_]+\\s*\\()[^;(]*?"
        "\\b(?:(\\w+)::)?(~?\\w+)\\s*\\("));
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        QString text;
        Function *open = nullptr;
        Function current;
        for (const QString &line : it.value()) {
            const QString lineCode = codeOf(line).code;
            if (!open) {
                const QRegularExpressionMatch match = definition.match(lineCode);
                if (match.hasMatch() && !lineCode.trimmed().endsWith(QLatin1Char(';'))) {
                    const QString name = match.captured(2);
                    current = Function { it.key(), name,
                                         match.captured(1).isEmpty()
                                             ? name
                                             : match.captured(1) + QStringLiteral("::") + name,
                                         int(text.size()), 0 };
                    open = &current;
                }
            } else if (lineCode == QLatin1String("}")) {
                current.to = text.size() + 1;
                functions << current;
                open = nullptr;
            }
            text += lineCode + QLatin1Char('\n');
        }
        code.insert(it.key(), text);
    }

    // Where each file's guarded stretches lie: the arguments of the scope's
    // runners, of the keys' hand-over to a later dialog, and of a timer that
    // shows a box once the editor's code is done. The last two guard only
    // with a context object that goes with the dialog's owner: without one,
    // or with one that lives as long as the program (the application, a
    // single instance), their function runs after the object it names went
    // with the editor. A timer's context is the argument after the interval
    // and the timer type, where a function follows it; the hand-over's is
    // its second.
    static const QRegularExpression guard(
        QStringLiteral("\\bKVXEditorDialogScope::(ask|show)\\s*\\(|\\b(QTimer::singleShot)\\s*\\("
                       "|\\b(KVXKeysAhead::openLater)\\s*\\("));
    static const QRegularExpression timerType(QStringLiteral("^Qt::\\w+Timer$"));
    static const QRegularExpression lastingContext(
        QStringLiteral("^(nullptr|NULL|0|qApp|qGuiApp|[\\w:]*::instance\\s*\\(\\s*\\))$"));
    QMap<QString, QList<QPair<int, int>>> guarded;
    for (auto it = code.cbegin(); it != code.cend(); ++it) {
        auto match = guard.globalMatch(it.value());
        while (match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            int depth = 1;
            int nesting = 0; // brackets and braces of a lambda among the arguments
            QStringList arguments { QString() };
            int at = m.capturedEnd();
            for (; at < it.value().size() && depth > 0; ++at) {
                const QChar c = it.value().at(at);
                if (c == QLatin1Char('('))
                    ++depth;
                else if (c == QLatin1Char(')') && --depth == 0)
                    break;
                else if (c == QLatin1Char('[') || c == QLatin1Char('{'))
                    ++nesting;
                else if (c == QLatin1Char(']') || c == QLatin1Char('}'))
                    --nesting;
                if (c == QLatin1Char(',') && depth == 1 && nesting == 0)
                    arguments << QString();
                else
                    arguments.last() += c;
            }
            for (QString &argument : arguments)
                argument = argument.simplified();
            QString context;
            if (!m.captured(2).isEmpty()) {
                arguments.removeFirst(); // the interval
                if (!arguments.isEmpty() && timerType.match(arguments.first()).hasMatch())
                    arguments.removeFirst();
                if (arguments.size() < 2)
                    continue;
                context = arguments.first();
            } else if (!m.captured(3).isEmpty()) {
                context = arguments.value(1);
            }
            if ((!m.captured(2).isEmpty() || !m.captured(3).isEmpty())
                && (context.isEmpty() || lastingContext.match(context).hasMatch()))
                continue;
            guarded[it.key()] << qMakePair(int(m.capturedEnd()), at);
        }
    }
    const auto isGuarded = [&](const QString &file, int at) {
        for (const auto &stretch : guarded.value(file))
            if (at >= stretch.first && at < stretch.second)
                return true;
        return false;
    };
    const auto functionAt = [&](const QString &file, int at) -> const Function * {
        for (const Function &function : functions)
            if (function.file == file && at >= function.from && at < function.to)
                return &function;
        return nullptr;
    };
    // A match on a function's own header names it; it does not call it.
    const auto onHeader = [&](const QString &file, int at) {
        const Function *function = functionAt(file, at);
        return function && code.value(file).indexOf(QLatin1Char('\n'), function->from) > at;
    };
    // A run: a box, a dialog's or a menu's exec, a file dialog, or a call of
    // a function that runs one unguarded. A call by Class:: names its
    // function; a call by name alone is taken for a run only where every
    // function of that name runs one (a name many classes share says
    // nothing).
    static const QRegularExpression base(QStringLiteral(
        "\\bKVXMessage::\\w+\\s*\\(|\\bexec\\s*\\(|\\bget(Open|Save)FileNames?\\s*\\("
        "|\\bgetExistingDirectory\\s*\\(|\\bQ(File|Input|Color|Font)Dialog::get\\w*\\s*\\("));
    static const QRegularExpression anyCall(QStringLiteral("\\b(?:(\\w+)::)?(~?\\w+)\\s*\\("));
    QSet<QString> running; // qualified
    QMultiHash<QString, QString> definitions; // name -> qualified
    for (const Function &function : functions)
        definitions.insert(function.name, function.qualified);
    const auto isRunCall = [&](const QRegularExpressionMatch &call) {
        const QString name = call.captured(2);
        if (!call.captured(1).isEmpty())
            return running.contains(call.captured(1) + QStringLiteral("::") + name);
        const QList<QString> all = definitions.values(name);
        if (all.isEmpty())
            return false;
        for (const QString &qualified : all)
            if (!running.contains(qualified))
                return false;
        return true;
    };
    const auto unguardedRuns = [&](const QString &file, int from, int to) {
        QList<int> runs;
        const QString text = code.value(file).mid(from, to - from);
        QSet<int> seen;
        auto boxes = base.globalMatch(text);
        while (boxes.hasNext())
            seen.insert(from + boxes.next().capturedStart());
        auto calls = anyCall.globalMatch(text);
        while (calls.hasNext()) {
            const QRegularExpressionMatch call = calls.next();
            if (isRunCall(call))
                seen.insert(from + call.capturedStart());
        }
        for (const int at : seen)
            if (!isGuarded(file, at) && !onHeader(file, at))
                runs << at;
        std::sort(runs.begin(), runs.end());
        return runs;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const Function &function : functions) {
            if (running.contains(function.qualified)
                || !function.file.startsWith(QLatin1String("widgets/"))
                || unguardedRuns(function.file, function.from, function.to).isEmpty())
                continue;
            running.insert(function.qualified);
            grew = true;
        }
    }

    // The editors' files.
    QSet<QString> editorClasses;
    QStringList creators;

    // The delegate's files (those that create editors) make each editor
    // with the cell's parent.
    static const QRegularExpression created(
        QStringLiteral("\\bnew\\s+(\\w+)\\s*\\([^;]*?\\bparent\\s*[,)]"));
    for (const Function &function : functions) {
        if (function.name == QLatin1String("createEditor") && !creators.contains(function.file))
            creators << function.file;
    }
    for (const QString &file : qAsConst(creators)) {
        auto match = created.globalMatch(code.value(file));
        while (match.hasNext())
            editorClasses.insert(match.next().captured(1));
    }
    QSet<QString> editorFiles;
    static const QRegularExpression declared(
        QStringLiteral("^class\\s+(\\w+)\\s*(:\\s*public\\s+(\\w+))?\\s*$"));
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("widgets/"))
                || !it.key().endsWith(QLatin1String(".h")))
                continue;
            for (const QString &line : it.value()) {
                const QRegularExpressionMatch match = declared.match(line);
                if (!match.hasMatch() || !editorClasses.contains(match.captured(1)))
                    continue;
                QString stem = it.key();
                stem.chop(2);
                for (const QString &file :
                     { stem + QStringLiteral(".h"), stem + QStringLiteral(".cpp") })
                    if (sources.contains(file) && !editorFiles.contains(file)) {
                        editorFiles.insert(file);
                        grew = true;
                    }
                if (!match.captured(3).isEmpty() && !editorClasses.contains(match.captured(3))) {
                    editorClasses.insert(match.captured(3));
                    grew = true;
                }
            }
        }
    }
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        if (it.value().contains(QStringLiteral("#include \"%1\"").arg(scopeHeader))
            && !creators.contains(it.key())
            && !it.key().startsWith(QLatin1String("widgets/kvxeditordialogscope.")))
            editorFiles.insert(it.key());

    QStringList offenders;
    for (const QString &file : editorFiles) {
        if (!file.endsWith(QLatin1String(".cpp")))
            continue;
        for (const int at : unguardedRuns(file, 0, code.value(file).size())) {
            const Function *function = functionAt(file, at);
            bool called = false;
            if (function) {
                for (const QString &other : editorFiles) {
                    // A header's declaration is no call.
                    if (!other.endsWith(QLatin1String(".cpp")))
                        continue;
                    auto calls = anyCall.globalMatch(code.value(other));
                    while (calls.hasNext() && !called) {
                        const QRegularExpressionMatch call = calls.next();
                        called = call.captured(2) == function->name
                            && (call.captured(1).isEmpty()
                                || call.captured(1) + QStringLiteral("::") + call.captured(2)
                                    == function->qualified)
                            && !onHeader(other, call.capturedStart());
                    }
                }
            }
            if (called)
                continue;
            const QString text = code.value(file);
            const int line = text.left(at).count(QLatin1Char('\n')) + 1;
            offenders << QStringLiteral("%1:%2: %3")
                             .arg(file)
                             .arg(line)
                             .arg(text.section(QLatin1Char('\n'), line - 1, line - 1).trimmed());
        }
    }
    offenders.sort();
    return offenders;
}

// Whether a call's argument (simplified) is a user text without words: an
// empty or blank literal, alone or in a maker of strings, in a translation
// (tr's second text only tells equal texts apart; translate's first is the
// context), or an empty string object.
bool isEmptyText(const QString &argument)
{
    static const QString blank = QStringLiteral("\"(\\s|\\\\[nrt])*\"");
    static const QRegularExpression empty(
        QStringLiteral("^((QString|QLatin1String|QStringLiteral)\\s*(\\(\\s*\\)|\\{\\s*\\})"
                       "|\\{\\s*\\}"
                       "|(QString|QStringLiteral|QLatin1String|QString::fromLatin1"
                       "|QString::fromUtf8|QString::fromLocal8Bit|[\\w:]*\\btr)?"
                       "\\s*[({]?\\s*%1\\s*[)}]?"
                       "|[\\w:]*\\btr\\s*\\(\\s*%1\\s*,.*\\)"
                       "|[\\w:]*\\btranslate\\s*\\(\\s*\"[^\"]*\"\\s*,\\s*%1\\s*(,.*)?\\))$")
            .arg(blank));
    return argument.isEmpty() || empty.match(argument).hasMatch();
}

// The settings key constants of core/wjconstants.h, by the key they spell.
QHash<QString, QString> keyConstants(const QString &header)
{
    QHash<QString, QString> byKey;
    static const QRegularExpression constant(
        QStringLiteral("inline const QString (\\w+)\\s*=\\s*QStringLiteral\\(\"([^\"]*)\"\\)"));
    const int begin = header.indexOf(QLatin1String("namespace WjKey {"));
    const int end = header.indexOf(QLatin1String("} // namespace WjKey"));
    if (begin < 0 || end < begin)
        return byKey;
    auto it = constant.globalMatch(header.mid(begin, end - begin));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        byKey.insert(m.captured(2), m.captured(1));
    }
    return byKey;
}

// The statements that read a setting with a range past its row: a raw
// read of its constant, or its key spelled out, anywhere but in the row's
// own file and the constants. The ranged settings are those of the rows.
QStringList rangedReadOffenders(const QMap<QString, QString> &texts,
                                const QHash<QString, QString> &constants, QStringList *ranged)
{
    QStringList offenders;
    QStringList names;
    QStringList keys;
    for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections()) {
        for (const KVXSettingsFileFormat::Row &row : section.rows) {
            if (!row.range)
                continue;
            keys << row.key;
            names << constants.value(row.key, QStringLiteral("?") + row.key);
        }
    }
    *ranged = names;
    const QRegularExpression named(QStringLiteral("\\bWjKey::(%1)\\b").arg(names.join('|')));
    // The key handed straight to a reader of the store.
    const QRegularExpression rawRead(
        QStringLiteral("\\b(value|readValue|boundedInt|contains)\\s*\\(\\s*WjKey::(%1)\\b")
            .arg(names.join('|')));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("core/kvxsettingsfileformat."))
            || it.key() == QLatin1String("core/wjconstants.h"))
            continue;
        QString code;
        for (const QString &line : it.value().split(QLatin1Char('\n'))) {
            const CodeLine parts = codeOf(line);
            for (const QString &text : parts.texts) {
                if (keys.contains(text))
                    offenders << QStringLiteral("%1: \"%2\"").arg(it.key(), text);
            }
            code += parts.code + QLatin1Char('\n');
        }
        auto match = named.globalMatch(code);
        while (match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            int from = m.capturedStart();
            while (from > 0 && !QStringLiteral(";{}").contains(code.at(from - 1)))
                --from;
            int to = m.capturedEnd();
            while (to < code.size() && !QStringLiteral(";{}").contains(code.at(to)))
                ++to;
            const QString statement = code.mid(from, to - from).simplified();
            const QString offender = QStringLiteral("%1: %2").arg(it.key(), statement);
            if (rawRead.match(statement).hasMatch() && !offenders.contains(offender))
                offenders << offender;
        }
    }
    return offenders;
}

// The layouts the settings hold in their stores' keeping, spelled anywhere
// but in their store: the string literals of the suggestion lists' and the
// print texts' keys and groups, and the names of the arrays the suggestion
// store lends the print texts' store (the print texts read by them elsewhere
// would be a second layout). A key or a group spelled by hand reads or
// writes what the store does not know.
QStringList layoutKeyOffenders(const QMap<QString, QString> &texts)
{
    struct Layout
    {
        QRegularExpression literal;
        QString owner;
    };
    static const QList<Layout> layouts {
        { QRegularExpression(
              QStringLiteral("^(enabled|columnID|tableID|updateTime|completer_.*)$")),
          QStringLiteral("core/completerstore.") },
        { QRegularExpression(QStringLiteral("^(printTexts_.*|transEntry)$")),
          QStringLiteral("core/printtextstore.") },
    };
    // The suggestion exchange judges the records of the lists by them.
    static const QRegularExpression lentKey(QStringLiteral("\\bCompleterKey::\\w+"));
    static const QStringList keyUsers { QStringLiteral("core/completerstore."),
                                        QStringLiteral("core/printtextstore."),
                                        QStringLiteral("exchange/kvxcompleterexchange.") };
    const auto isIn
        = [](const QString &file, const QString &owner) { return file.startsWith(owner); };
    QStringList offenders;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        int number = 1;
        for (const QString &line : it.value().split(QLatin1Char('\n'))) {
            const CodeLine code = codeOf(line);
            for (const QString &text : code.texts) {
                for (const Layout &layout : layouts) {
                    if (!isIn(it.key(), layout.owner) && layout.literal.match(text).hasMatch())
                        offenders
                            << QStringLiteral("%1:%2: \"%3\"").arg(it.key()).arg(number).arg(text);
                }
            }
            const QRegularExpressionMatch key = lentKey.match(code.code);
            if (key.hasMatch()
                && std::none_of(keyUsers.cbegin(), keyUsers.cend(),
                                [&](const QString &user) { return isIn(it.key(), user); }))
                offenders
                    << QStringLiteral("%1:%2: %3").arg(it.key()).arg(number).arg(key.captured(0));
            ++number;
        }
    }
    return offenders;
}

// The dialog of "Neu..." asks for a new person or firm in one place, which
// also stores what it gave: a dialog made elsewhere is a second offer, with
// its own store, mark and words. The harness's picture of the dialog makes
// one to show it, nothing more; its exemption names its line, and fails
// once that line is gone.
const QString NewNameOwner = QStringLiteral("widgets/kvxnewnameoffer.cpp");
const QList<QPair<QString, QString>> NewNameDialogsElsewhere {
    { QStringLiteral("tools/kvxtool/cmd_editor.cpp"),
      QStringLiteral("dialog.reset(new KVXCompanyDialog(value.isEmpty() ? 3 : value.toInt()));") },
};

QStringList newNameOfferOffenders(const QMap<QString, QStringList> &sources)
{
    // Made by new, on the stack (with parentheses or braces) or by a make_
    // helper; a pointer or a reference to one is no dialog made.
    static const QRegularExpression made(QStringLiteral(
        "\\bnew\\s+KVXCompanyDialog\\b|\\bmake_(unique|shared)\\s*<\\s*KVXCompanyDialog\\s*>"
        "|\\bKVXCompanyDialog\\s+(const\\s+)?\\w+\\s*[({]|\\bKVXCompanyDialog\\s*\\{"
        "|\\bKVXCompanyDialog\\s*\\((?!\\s*(int|const|\\)))"));
    QStringList offenders;
    QList<QPair<QString, QString>> unused = NewNameDialogsElsewhere;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key() == NewNameOwner)
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            const QString code = codeOf(it.value().at(i)).code;
            // The class's own definition and declarations name it, make none.
            if (code.contains(QLatin1String("KVXCompanyDialog::KVXCompanyDialog"))
                || code.contains(QLatin1String("~KVXCompanyDialog")))
                continue;
            const QRegularExpressionMatch match = made.match(code);
            if (!match.hasMatch())
                continue;
            const QPair<QString, QString> here(it.key(), code.trimmed());
            if (NewNameDialogsElsewhere.contains(here)) {
                unused.removeAll(here);
                continue;
            }
            offenders << KvxTest::offence(it.key(), i + 1, code);
        }
    }
    for (const auto &exemption : qAsConst(unused))
        offenders << QStringLiteral("%1: the exempted line is gone: %2")
                         .arg(exemption.first, exemption.second);
    return offenders;
}

// The lines outside the report editor that store the shown report past the
// main window's one way out of its row (leaveRow), and those that keep it at
// the program's end past the end's owner.
QStringList rowLeavingOffenders(const QMap<QString, QStringList> &sources)
{
    const QRegularExpression definition(QStringLiteral("^[A-Za-z].*\\b(\\w+)::(\\w+)\\s*\\("));
    // The report editor's own names; its store and its end's keeping go by
    // names other dialogs have too, so those count where the editor is asked.
    const QRegularExpression store(QStringLiteral("\\b(actionAskForSubmit)\\s*\\(|entryWidget\\(\\)"
                                                  "\\s*->\\s*(actionSubmit|keepAtEnd)\\s*\\("));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("editor/")))
            continue;
        QString function;
        int number = 1;
        for (const QString &line : it.value()) {
            const QRegularExpressionMatch defined = definition.match(line);
            if (defined.hasMatch())
                function = defined.captured(1) + QStringLiteral("::") + defined.captured(2);
            const QRegularExpressionMatch called = store.match(codeOf(line).code);
            const bool owner = called.captured(2) == QLatin1String("keepAtEnd")
                ? it.key() == QLatin1String("app/kvxtermination.cpp")
                : it.key() == QLatin1String("mainwindow/kvxmainwindow.cpp")
                    && function == QLatin1String("KVXMainWindow::leaveRow");
            if (called.hasMatch() && !owner && !line.trimmed().startsWith(QLatin1String("//")))
                offenders
                    << QStringLiteral("%1:%2: %3").arg(it.key()).arg(number).arg(line.trimmed());
            ++number;
        }
    }
    return offenders;
}
} // namespace

class TstSourceRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noStaticMessageBoxCalls();
    void modifiedFlagWrittenByItsOwnerOnly();
    void modifiedFlagReadAndKeptByItsOwnerOnly();
    void onlyTheDocumentReachesItsDatabase();
    void noUncategorizedDebugOutput();
    void everySeamInTheOneList();
    void noSqlTextOutsideTheDocument();
    void oneCheckOfAFilesPages();
    void noGlobalDocumentPointer();
    void documentShowsNoBox();
    void documentReturnsWhatEndsAnOperation();
    void everyFailureHasWords();
    void emptyTextsAreFound_data();
    void emptyTextsAreFound();
    void busyOnlyThroughTheMessages();
    void filesGetNamesThroughThePlacing();
    void placingRuleFindsRawWrites_data();
    void placingRuleFindsRawWrites();
    void placingRuleFindsStaleExemptions();
    void ownNamesSpelledByTheirOwnerOnly();
    void ownNamesRuleFindsAStrayName_data();
    void ownNamesRuleFindsAStrayName();
    void ownFilesSweptByTheSweepOnly();
    void sweepRuleFindsAWalk_data();
    void sweepRuleFindsAWalk();
    void fileTimesComparedByTheirOwnerOnly();
    void fileTimeRuleFindsARawTime_data();
    void fileTimeRuleFindsARawTime();
    void editorsRunDialogsThroughTheScope();
    void editorDialogRuleFindsUnguardedRuns_data();
    void editorDialogRuleFindsUnguardedRuns();
    void newNamesOfferedByTheirOwnerOnly();
    void newNameRuleFindsADialog_data();
    void newNameRuleFindsADialog();
    void rangedSettingsReadThroughTheirRow();
    void rangedReadRuleFindsRawReads_data();
    void rangedReadRuleFindsRawReads();
    void layoutsOnlyInTheirStores();
    void layoutRuleFindsKeys_data();
    void layoutRuleFindsKeys();
    void peakMemoryReadByItsOwnerOnly();
    void keysHeldByTheirOwnerOnly();
    void keyHoldRuleFindsAKey_data();
    void keyHoldRuleFindsAKey();
    void testsWaitForStatesNotTimes();
    void programNamedByItsConstantsOnly();
    void clockWaitRuleFindsAWaitBeforeACheck_data();
    void clockWaitRuleFindsAWaitBeforeACheck();
    void recordRowsBuiltByTheirBuilderOnly();
    void recordRowRuleFindsASplit_data();
    void recordRowRuleFindsASplit();
    void rowsWalkedByTheirWalkerOnly();
    void rowWalkRuleFindsASecondWalk_data();
    void rowWalkRuleFindsASecondWalk();
    void scriptRunsCalledByNamedValues();

    // Which copy is newer, asked of the file-state type only.
    void copyTimesComparedByTheirOwnerOnly();
    void copyTimeRuleFindsATakenTime_data();
    void copyTimeRuleFindsATakenTime();

    void rowLeftThroughOneWay();
    void rowLeavingRuleFindsAHandCall_data();
    void rowLeavingRuleFindsAHandCall();
    void documentDialogsKeptAtTheEnd();
    void documentDialogRuleFindsAnUnkeptDialog_data();
    void documentDialogRuleFindsAnUnkeptDialog();
};

void TstSourceRules::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("KVX_SOURCE_DIR").isEmpty(), "KVX_SOURCE_DIR not set");
    QVERIFY2(ProgramFolders.size() > 10, "KVX_SOURCE_FOLDERS not set");
    const QDir root(qEnvironmentVariable("KVX_SOURCE_DIR"));
    for (const QString &folder : ProgramFolders)
        QVERIFY2(root.exists(folder), qPrintable(folder));
}

// Every message box goes through KVXMessage so that tests and kvxtool can
// answer it; a direct QMessageBox::warning(...) would hang a headless run.
void TstSourceRules::noStaticMessageBoxCalls()
{
    const Scan scan = scanSources(
        ProgramFolders,
        QRegularExpression(QStringLiteral("QMessageBox::(information|warning|critical|question|"
                                          "about|aboutQt)\\s*\\(")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// The window title follows the modified flag through the signal of its owner;
// a direct assignment elsewhere would leave the title behind.
void TstSourceRules::modifiedFlagWrittenByItsOwnerOnly()
{
    const Scan scan = scanSources(
        ProgramFolders + QStringList { QStringLiteral("tests"), QStringLiteral("bench") },
        QRegularExpression(QStringLiteral("\\bg_documentModified\\s*(=(?!=)|\\|=|&=|\\^=)"
                                          "|\\bKVXDocumentModified::flag\\(\\)->(mark|clear)\\b")),
        [](const QString &relative) {
            return relative == QLatin1String("core/kvxdocumentmodified.cpp");
        });
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// One answer to "is the document modified?": the mark alone misses the rows
// the document wrote since its last save, so the program asks
// KVXDocumentModified::isModified() where it needs the answer; the mark
// alone is for tests. An answer remembered to be put back later is a
// restore by hand that KVXDocumentModified::Guard does.
void TstSourceRules::modifiedFlagReadAndKeptByItsOwnerOnly()
{
    const auto theOwner = [](const QString &relative) {
        return relative.startsWith(QLatin1String("core/kvxdocumentmodified."));
    };
    const Scan program = scanSources(
        ProgramFolders,
        QRegularExpression(QStringLiteral(
            "\\bg_documentModified\\b|\\bKVXDocumentModified::isMarked\\b"
            "|\\bKVXDocumentModified::flag\\(\\)->isSet\\b"
            "|(=|\\w\\{)\\s*KVXDocumentModified::isModified\\(\\)\\s*[;}]"
            "|^\\s*[:,]\\s*\\w+\\s*\\(\\s*KVXDocumentModified::isModified\\(\\)\\s*\\)")),
        theOwner);
    QVERIFY(program.files > 50);
    QVERIFY2(program.offenders.isEmpty(), qPrintable(program.offenders.join(QLatin1Char('\n'))));

    const Scan rest = scanSources({ QStringLiteral("tests"), QStringLiteral("bench") },
                                  QRegularExpression(QStringLiteral("\\bg_documentModified\\b")));
    QVERIFY(rest.files > 50);
    QVERIFY2(rest.offenders.isEmpty(), qPrintable(rest.offenders.join(QLatin1Char('\n'))));
}

// Every write and every query of the document lives in document/: a file
// elsewhere that names the SQL classes or takes the document's connection
// writes SQL the document cannot keep consistent.
void TstSourceRules::onlyTheDocumentReachesItsDatabase()
{
    QStringList folders = ProgramFolders;
    folders.removeAll(QStringLiteral("document"));
    const Scan scan = scanSources(folders,
                                  QRegularExpression(QStringLiteral(
                                      "\\bQSqlQuery\\b|\\bQSqlTableModel\\b|\\bdatabase\\(\\s*\\)"
                                      "|^\\s*#\\s*include\\s*<(QtSql/?|QSql\\w*>)")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// A bare qDebug() prints on every user's console and in every test log; the
// program's diagnostics go through a logging category that is off by default.
void TstSourceRules::noUncategorizedDebugOutput()
{
    const Scan scan
        = scanSources(ProgramFolders, QRegularExpression(QStringLiteral("\\bqDebug\\s*\\(")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// A test seam kept by a class of its own is one that a reader of the list
// in core/kvxhooks.h does not know of. A setter counts as a seam where its
// name says it replaces something (…Override, …Recorder, …Responder,
// …Backend, …Provider) or where its paragraph in the header speaks of tests;
// it must be named in that list as Scope::setter. A test-only environment
// variable is read in core/kvxhooks.cpp alone. verprobe (updater/) is a
// program of its own and links nothing of this one.
void TstSourceRules::everySeamInTheOneList()
{
    QStringList folders = ProgramFolders;
    folders.removeAll(QStringLiteral("updater"));
    const QMap<QString, QStringList> sources = sourceLines(folders);
    QVERIFY(sources.size() > 50);
    const QString hooks = sources.value(QStringLiteral("core/kvxhooks.h")).join(QLatin1Char('\n'));
    QVERIFY(!hooks.isEmpty());
    QSet<QString> listed;
    QRegularExpressionMatchIterator named
        = QRegularExpression(QStringLiteral("\\b\\w+::set[A-Z]\\w*\\b")).globalMatch(hooks);
    while (named.hasNext())
        listed.insert(named.next().captured(0));

    const QRegularExpression setter(QStringLiteral(
        "^(?:\\s*static\\s+[\\w:<>]+\\s+|[A-Za-z_][\\w:<>]*\\s+)(set[A-Z]\\w*)\\s*\\("));
    const QRegularExpression seamName(
        QStringLiteral("(Override|Overrides|Recorder|Responder|Backend|Provider)$"));
    const QRegularExpression aboutTests(QStringLiteral("^\\s*//.*\\btests?\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression scope(
        QStringLiteral("^\\s*(?:namespace|class|struct)\\s+(?:\\[\\[\\w+\\]\\]\\s+)?(\\w+)[^;]*$"));
    const QRegularExpression environment(QStringLiteral("\"KVX_\\w+\""));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QString &path = it.key();
        const QStringList &lines = it.value();
        if (path != QLatin1String("core/kvxhooks.cpp")) {
            for (int i = 0; i < lines.size(); ++i) {
                if (environment.match(codeOf(lines.at(i)).code).hasMatch())
                    offenders << KvxTest::offence(path, i + 1, lines.at(i));
            }
        }
        if (!path.endsWith(QLatin1String(".h")) || path == QLatin1String("core/kvxhooks.h"))
            continue;
        // The namespaces and classes open at each line, for the setter's scope.
        QStringList open;
        QString pending;
        for (int i = 0; i < lines.size(); ++i) {
            const QString code = codeOf(lines.at(i)).code;
            const QRegularExpressionMatch declared = setter.match(code);
            if (declared.hasMatch()) {
                bool testsSpoken = false;
                for (int j = i - 1; j >= 0 && !lines.at(j).trimmed().isEmpty(); --j)
                    testsSpoken = testsSpoken || aboutTests.match(lines.at(j)).hasMatch();
                QString owner;
                for (const QString &name : open)
                    owner = name.isEmpty() ? owner : name;
                const QString name = owner + QStringLiteral("::") + declared.captured(1);
                if ((testsSpoken || seamName.match(declared.captured(1)).hasMatch())
                    && !listed.contains(name))
                    offenders << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(name);
            }
            const QRegularExpressionMatch opened = scope.match(code);
            if (opened.hasMatch())
                pending = opened.captured(1);
            for (const QChar c : code) {
                if (c == QLatin1Char('{')) {
                    open << pending;
                    pending.clear();
                } else if (c == QLatin1Char('}') && !open.isEmpty()) {
                    open.removeLast();
                }
            }
        }
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// The document builds every statement, filters included: a caller names
// the rows it wants (a company list, a report and a crew). QDir::setFilter
// takes no SQL and is told apart by its flags.
void TstSourceRules::noSqlTextOutsideTheDocument()
{
    QStringList folders = ProgramFolders;
    folders.removeAll(QStringLiteral("document"));
    const QMap<QString, QStringList> sources = sourceLines(folders);
    QVERIFY(sources.size() > 50);
    const QRegularExpression sql(
        QStringLiteral("\\bSELECT\\b.*\\bFROM\\b|\\bINSERT\\s+INTO\\b|\\bUPDATE\\s+\\w+\\s+SET\\b"
                       "|\\bDELETE\\s+FROM\\b|\\bWHERE\\b|\\bORDER\\s+BY\\b"
                       "|\\b(CREATE|DROP|ALTER)\\s+(TABLE|INDEX|VIEW|TRIGGER)\\b|\\bPRAGMA\\s+\\w"
                       "|\\b\\w+\\s*==?\\s*'"));
    const QRegularExpression filter(QStringLiteral("\\bsetFilter\\s*\\((?!\\s*QDir::)"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        for (int i = 0; i < it.value().size(); ++i) {
            const CodeLine line = codeOf(it.value().at(i));
            bool found = filter.match(line.code).hasMatch();
            for (const QString &text : line.texts)
                found = found || sql.match(text).hasMatch();
            if (found)
                offenders << KvxTest::offence(it.key(), i + 1, line.code);
        }
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// SQLite's check computes a generated column of another tool on every row,
// and one row may cost minutes, past any time bound: only the one check of
// a file's pages (pageCheckFindings) runs SQLite's checks, as it computes no
// such column. A check written anywhere else would run on the file as it
// came (a copy a log was played into, a working copy found, a Dropbox copy).
void TstSourceRules::oneCheckOfAFilesPages()
{
    const QMap<QString, QStringList> sources = sourceLines(ProgramFolders);
    QVERIFY(sources.size() > 50);
    const QString owner = QStringLiteral("document/kvxdocument_schema.cpp");
    QVERIFY(sources.contains(owner));
    const QRegularExpression check(QStringLiteral("(quick|integrity)_check\\b"),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression ownerStart(QStringLiteral("^QString pageCheckFindings\\("));
    QStringList offenders;
    int inOwner = 0;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        bool inside = false;
        for (int i = 0; i < it.value().size(); ++i) {
            const QString &text = it.value().at(i);
            if (it.key() == owner && ownerStart.match(text).hasMatch())
                inside = true;
            else if (inside && text.startsWith(QLatin1Char('}')))
                inside = false;
            bool found = false;
            for (const QString &literal : codeOf(text).texts)
                found = found || check.match(literal).hasMatch();
            if (found && inside)
                ++inOwner;
            else if (found)
                offenders
                    << QStringLiteral("%1:%2: %3").arg(it.key()).arg(i + 1).arg(text.trimmed());
        }
    }
    QVERIFY(inOwner > 0);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// Each room is handed the document it works on: a program-wide pointer would
// name whichever document object was made last, and dangle once it is gone.
void TstSourceRules::noGlobalDocumentPointer()
{
    const Scan scan = scanSources(
        ProgramFolders + QStringList { QStringLiteral("tests"), QStringLiteral("bench") },
        QRegularExpression(
            QStringLiteral("\\bg_document\\b|\\bextern\\s+(const\\s+)?KVXDocument\\s*\\*")));
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// The document returns its errors and asks its questions through the user
// its caller hands in, and tells it when busy work begins and ends; a box,
// a cursor or a widget of its own would show over whatever window is on top
// (or none), and a harness could not tell the error from the result.
void TstSourceRules::documentShowsNoBox()
{
    const Scan scan = scanSources(
        { QStringLiteral("document") },
        QRegularExpression(QStringLiteral(
            "\\bKVXMessage::(?!User\\b|BusyNotice\\b)\\w+\\s*\\(|\\bQMessageBox\\s*[({]"
            "|new\\s+QMessageBox\\b|\\bshowMessage\\s*\\(|OverrideCursor|\\bQCursor\\b"
            "|\\bQWidget\\b|\\bQ(Gui)?Application\\b|\\bprocessEvents\\b")));
    QVERIFY(scan.files > 20);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// A critical error ends what the document was doing: it is the operation's
// result, for the caller to show after it and to act on. Handed to the user
// instead, it would come before the caller's own words, and a harness would
// take the operation for a success.
void TstSourceRules::documentReturnsWhatEndsAnOperation()
{
    const QRegularExpression toldCritical(
        QStringLiteral("\\btell\\s*\\(\\s*KVXError::critical\\b"));
    const QMap<QString, QStringList> sources = sourceLines({ QStringLiteral("document") });
    QVERIFY(sources.size() > 20);
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        // Joined, as the call and its argument may sit on two lines.
        const QString text = it.value().join(QLatin1Char('\n'));
        QRegularExpressionMatchIterator matches = toldCritical.globalMatch(text);
        while (matches.hasNext()) {
            const int offset = matches.next().capturedStart();
            offenders << QStringLiteral("%1:%2").arg(it.key()).arg(
                text.left(offset).count(QLatin1Char('\n')) + 1);
        }
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// A failure shows the user what failed: one made with an empty user text
// would show an empty box, or none where the caller tells the user in a
// line of its own. The run-time check catches an empty text handed in a
// variable (a fault, logged); an empty text written into the call is caught
// here, before it runs. The user text is the first argument of failure(),
// the second of the makers that take a title first. A text of blanks alone
// says as little as an empty one.
void TstSourceRules::everyFailureHasWords()
{
    const QRegularExpression maker(QStringLiteral(
        "\\bKVXError::(failure|critical|warning|information|question|refusal)\\s*\\("));
    const QMap<QString, QStringList> sources = sourceLines(ProgramFolders);
    QVERIFY(sources.size() > 50);
    QStringList offenders;
    int calls = 0;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        // Joined, as a call's arguments often stand on lines of their own.
        QString text;
        for (const QString &line : it.value())
            text += codeOf(line).code + QLatin1Char('\n');
        QRegularExpressionMatchIterator matches = maker.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // The arguments, split at the commas outside parentheses,
            // braces and string literals.
            QStringList arguments { QString() };
            int depth = 0;
            bool quoted = false;
            int i = match.capturedEnd();
            for (; i < text.size() && (depth > 0 || quoted || text.at(i) != QLatin1Char(')'));
                 ++i) {
                const QChar c = text.at(i);
                if (quoted) {
                    if (c == QLatin1Char('\\')) {
                        arguments.last() += c;
                        ++i;
                    } else if (c == QLatin1Char('"')) {
                        quoted = false;
                    }
                } else if (c == QLatin1Char('"')) {
                    quoted = true;
                } else if (c == QLatin1Char('\'')) {
                    // A character literal, kept whole: '(' or '"' in one
                    // opens nothing.
                    int end = i + 1;
                    while (end < text.size() && text.at(end) != QLatin1Char('\''))
                        end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
                    arguments.last() += text.mid(i, end + 1 - i);
                    i = end;
                    continue;
                } else if (c == QLatin1Char('(') || c == QLatin1Char('{')) {
                    ++depth;
                } else if (c == QLatin1Char(')') || c == QLatin1Char('}')) {
                    --depth;
                } else if (c == QLatin1Char(',') && depth == 0) {
                    arguments << QString();
                    continue;
                }
                if (i < text.size())
                    arguments.last() += text.at(i);
            }
            ++calls;
            const int userText = match.captured(1) == QLatin1String("failure") ? 0 : 1;
            const QString argument = arguments.value(userText).simplified();
            if (isEmptyText(argument))
                offenders << QStringLiteral("%1:%2: %3")
                                 .arg(it.key())
                                 .arg(text.left(match.capturedStart()).count(QLatin1Char('\n')) + 1)
                                 .arg(text.mid(match.capturedStart(), i + 1 - match.capturedStart())
                                          .simplified());
        }
    }
    QVERIFY(calls > 50);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void TstSourceRules::emptyTextsAreFound_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty literal") << "\"\"" << true;
    QTest::newRow("blanks") << "QStringLiteral(\" \\n\")" << true;
    QTest::newRow("empty string object") << "QString()" << true;
    QTest::newRow("tr") << "tr(\"\")" << true;
    QTest::newRow("tr of a class") << "KVXDocument::tr(\"\")" << true;
    QTest::newRow("tr with a disambiguation") << "tr(\"\", \"Titel der Meldung\")" << true;
    QTest::newRow("tr of a class with a number") << "QObject::tr(\" \", \"Anzahl\", n)" << true;
    QTest::newRow("local 8 bit") << "QString::fromLocal8Bit(\"\")" << true;
    QTest::newRow("translate") << "QCoreApplication::translate(\"KVXDocument\", \"\")" << true;
    QTest::newRow("words") << "tr(\"Fehler\")" << false;
    QTest::newRow("words, empty disambiguation") << "tr(\"Fehler\", \"\")" << false;
    QTest::newRow("words of a class") << "KVXDocument::tr(\"Fehler\")" << false;
    QTest::newRow("words in local 8 bit") << "QString::fromLocal8Bit(message)" << false;
    QTest::newRow("translated words")
        << "QCoreApplication::translate(\"KVXDocument\", \"Fehler\")" << false;
    QTest::newRow("a variable") << "text" << false;
}

// The rule above tells an empty user text from one with words, whichever
// way the text is made.
void TstSourceRules::emptyTextsAreFound()
{
    QFETCH(QString, argument);
    QFETCH(bool, empty);
    QCOMPARE(isEmptyText(argument.simplified()), empty);
}

// Busy work says so in one way, KVXMessage::Busy: a test's user sees it
// begin and end, and a box shown meanwhile gets the arrow. A wait cursor set
// by hand would be neither.
void TstSourceRules::busyOnlyThroughTheMessages()
{
    const Scan scan = scanSources(
        ProgramFolders, QRegularExpression(QStringLiteral("\\bQt::(WaitCursor|BusyCursor)\\b")),
        [](const QString &relative) { return relative == QLatin1String("core/kvxmessage.cpp"); });
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// A file gets a new name through KVXFilePlacing alone, which never replaces
// what has the name and takes the one-step way wherever the file system has
// it; a rename or a link of its own elsewhere would pick its own order and
// replace or half-place what the placing keeps whole. The same holds for
// every file the program writes, copies or changes the mode of beside the
// user's data: QFile::copy, a QFile or QSaveFile opened for writing by its
// name and a chmod by name all follow a link at the name (and open() waits
// at a FIFO), which the placing never does; a file the user chose goes
// through the placing's save file too. Where such a call must stay, the
// rule's list names its line and says why (a file a script or the harness
// was handed, the program's private temporary folder), and fails where that
// line is gone.
void TstSourceRules::filesGetNamesThroughThePlacing()
{
    const QMap<QString, QStringList> sources = sourceLines(ProgramFolders);
    QVERIFY(sources.size() > 50);
    QVERIFY(sources.contains(QStringLiteral("platform/kvxfileplacing.cpp")));
    int inOwner = 0;
    QStringList stale;
    const QStringList offenders = placingOffenders(sources, &inOwner, &stale);
    QVERIFY(inOwner >= 5);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    QVERIFY2(stale.isEmpty(),
             qPrintable(QStringLiteral("Ausnahme ohne Zeile:\n") + stale.join(QLatin1Char('\n'))));
}

// The rule above catches what it should: each line here, in a file of the
// shared widgets unless named, writes or names a file past the placing; an
// exemption lets its own line pass and no other, not even a copy of it.
void TstSourceRules::placingRuleFindsRawWrites_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("found"); // the line found, 0 for none
    const QString widgets = QStringLiteral("widgets/planted.cpp");
    const auto row = [&](const char *name, const char *line, bool found) {
        QTest::newRow(name) << widgets << QStringList { QString::fromUtf8(line) }
                            << (found ? 1 : 0);
    };
    row("copy", "if (QFile::copy(chosen, target)) {", true);
    row("mode by name", "QFile::setPermissions(target, QFileDevice::ReadOwner);", true);
    row("mode of a file object", "copy.setPermissions(copy.permissions());", true);
    row("plain write", "if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))", true);
    row("write spelled through QFile", "if (!out.open(QFile::WriteOnly))", true);
    row("write unqualified", "return open(WriteOnly | Truncate);", true);
    row("write in a mode handed in", "if (!target.open(mode))", true);
    row("appended", "file.open(QIODevice::Append | QIODevice::Text);", true);
    row("save file", "QSaveFile file(path);", true);
    row("chmod", "::chmod(name.constData(), 0700);", true);
    row("create following links",
        "const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);", true);
    row("rename", "QFile::rename(from, to);", true);
    row("read", "if (!file.open(QIODevice::ReadOnly))", false);
    row("buffer in memory", "buffer.open(QIODevice::WriteOnly);", false);
    row("descriptor", "m_file.open(m_fd, QIODevice::WriteOnly, QFile::AutoCloseHandle)", false);
    row("create, no link followed",
        "::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);", false);
    row("in a comment", "// QFile::copy(a, b) follows a link", false);
    // A file the user chose is written through the placing's save file like
    // every other: a raw write there is found whatever its variable's name.
    const QString exports = QStringLiteral("mainwindow/kvxmainwindow_export.cpp");
    QTest::newRow("raw write of an export")
        << exports
        << QStringList { "QFile file(target);",
                         "if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))" }
        << 2;
    QTest::newRow("raw write of an export, another name")
        << exports << QStringList { "QFile csv(target);", "csv.open(QFile::WriteOnly);" } << 2;
    const QString temp = QStringLiteral("core/kvxtempdir.cpp");
    const QString own
        = QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {");
    QTest::newRow("an exemption's own line") << temp << QStringList { own } << 0;
    QTest::newRow("a copy of an exemption's line") << temp << QStringList { own, own } << 2;
    QTest::newRow("an exemption's file, another line")
        << temp << QStringList { "file.open(QIODevice::WriteOnly | QIODevice::Truncate);" } << 1;
    QTest::newRow("an exemption's line in another file")
        << QStringLiteral("core/kvxplanted.cpp") << QStringList { own } << 1;
}

void TstSourceRules::placingRuleFindsRawWrites()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(int, found);
    KvxTest::comparePlanted(
        [](const QMap<QString, QStringList> &sources) {
            int inOwner = 0;
            return placingOffenders(sources, &inOwner);
        },
        file, lines, found);
}

// An exemption that lets no line pass fails the rule: what it was made
// for moved or went.
void TstSourceRules::placingRuleFindsStaleExemptions()
{
    QMap<QString, QStringList> sources;
    sources.insert(
        QStringLiteral("core/kvxtempdir.cpp"),
        { QStringLiteral("if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {") });
    int inOwner = 0;
    QStringList stale;
    QCOMPARE(placingOffenders(sources, &inOwner, &stale), QStringList());
    QVERIFY(!stale.isEmpty());
    for (const QString &exemption : stale)
        QVERIFY2(!exemption.contains(QLatin1String("NewOnly")), qPrintable(exemption));
}

// Every name the program gives its own files beside a document is spelled
// by one owner, so that the code making a file, the sweeps and the file
// picker that leaves them out agree.
void TstSourceRules::ownNamesSpelledByTheirOwnerOnly()
{
    KvxTest::compareCleanTree(ownNameOffenders, sourceLines(ProgramFolders),
                              { QStringLiteral("platform/kvxownnames.cpp") });
}

// The rule above catches what it should: each line here, in a file of the
// document, spells a name of the program's own files.
void TstSourceRules::ownNamesRuleFindsAStrayName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("backup") << "const QString backup = path + QStringLiteral(\".bak\");" << true;
    QTest::newRow("numbered backup") << "QStringLiteral(\"%1.%2.bak\").arg(path).arg(n)" << true;
    QTest::newRow("working copy") << "return path + QLatin1String(\".workingcopy\");" << true;
    QTest::newRow("journal") << "QFile::exists(copy + \"-journal\")" << true;
    QTest::newRow("log") << "const char *log = \"-wal\";" << true;
    QTest::newRow("mark") << "if (name.contains(QLatin1String(\".~kvxdesk-\")))" << true;
    QTest::newRow("pattern") << "QRegularExpression(\"^(?:\\\\.bak|\\\\.workingcopy)$\")" << true;
    QTest::newRow("set aside") << "base + QStringLiteral(\".unsaved_workingcopy\")" << true;
    QTest::newRow("settings copy")
        << "dir.filePath(QStringLiteral(\"WJT-Settings.01.sxf\"))" << true;
    QTest::newRow("damaged copy") << "aside = path + QStringLiteral(\".damaged\");" << true;
    QTest::newRow("found copy") << "setAsideName(copy, QStringLiteral(\".found\"))" << true;
    QTest::newRow("exchange's copy")
        << "freeName(f, n, QStringLiteral(\".dropbox_backup\"))" << true;
    QTest::newRow("own version") << "freeName(f, n, QStringLiteral(\".local_backup\"))" << true;
    QTest::newRow("kept state") << "aside(path, tr(\"Dateistand %1\").arg(time))" << true;
    QTest::newRow("kept work") << "aside(path, tr(\"nicht gespeicherte Arbeit %1\"))" << true;
    QTest::newRow("temporary") << "QStringLiteral(\"%1/wjt_temp.%2.%3\")" << true;
    QTest::newRow("mail folder") << "QTemporaryDir(base + QStringLiteral(\"/mail-XXXXXX\"))"
                                 << true;
    QTest::newRow("hand-over root") << "cache + QStringLiteral(\"/handover\")" << true;
    QTest::newRow("sentence naming the state")
        << "tr(\"Der Dateistand von heute bleibt erhalten\")" << false;
    QTest::newRow("sentence for the user")
        << "tr(\"Die Dateien mit der Endung .bak neben ihm\")" << false;
    QTest::newRow("in a comment") << "// the backups \"F.wj2.bak\" and on" << false;
    QTest::newRow("a user's name") << "QStringLiteral(\"Bau.backup\")" << false;
    QTest::newRow("document suffix") << "QStringLiteral(\"*.wj2\")" << false;
}

void TstSourceRules::ownNamesRuleFindsAStrayName()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    KvxTest::comparePlantedLine(ownNameOffenders, QStringLiteral("document/planted.cpp"), line,
                                found);
}

// What a killed or cut-off run left beside a document, in the temporary
// folder or among the hand-overs is found by one walk, which reads the
// folder through its handle, follows no link and asks the owner of the
// names what each entry is.
void TstSourceRules::ownFilesSweptByTheSweepOnly()
{
    KvxTest::compareCleanTree(sweepOffenders, sourceLines(ProgramFolders),
                              { QStringLiteral("platform/kvxownsweep.cpp") });
}

// The rule above catches what it should: each line here walks a folder.
void TstSourceRules::sweepRuleFindsAWalk_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    const QString document = QStringLiteral("document/planted.cpp");
    QTest::newRow("entry list") << document
                                << "const QStringList names = folder.entryList({ prefix + '*' });"
                                << true;
    QTest::newRow("entry infos") << "core/planted.cpp"
                                 << "for (const QFileInfo &f : QDir(root).entryInfoList())" << true;
    QTest::newRow("iterator") << "platform/planted.cpp"
                              << "QDirIterator it(folder);" << true;
    QTest::newRow("readdir") << document << "while (const dirent *e = ::readdir(dir)) {" << true;
    QTest::newRow("opendir") << document << "DIR *dir = opendir(folder.constData());" << true;
    QTest::newRow("names the owner, another floor")
        << "widgets/planted.cpp"
        << "names = dir.entryList(); KVXOwnNames::isOwnFileBeside(a, b);" << true;
    QTest::newRow("a user's photo folder") << "images/planted.cpp"
                                           << "QStringList names = dir.entryList();" << false;
    QTest::newRow("in a comment") << document << "// folder.entryList() follows links" << false;
    QTest::newRow("a widget of that name")
        << document << "m_entryListWidget = new KVXEntryListWidget(dock);" << false;
}

void TstSourceRules::sweepRuleFindsAWalk()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(bool, found);
    KvxTest::comparePlantedLine(sweepOffenders, file, line, found);
}

// A file's own times are compared in the file-state type alone, whose
// questions say which times answer them: a comparison of its own elsewhere
// (a tick, whole seconds, which of two times) would drift from theirs. The
// benchmarks set up the copies they time as the program would find them,
// so they ask the same owner.
void TstSourceRules::fileTimesComparedByTheirOwnerOnly()
{
    KvxTest::compareCleanTree(
        fileTimeOffenders, sourceLines(ProgramFolders + QStringList { QStringLiteral("bench") }),
        { QStringLiteral("bench/dropbox_sync.cpp"), QStringLiteral("platform/kvxfilestate.cpp") });
}

// The rule above catches what it should: each line here reads a time of
// a file's own.
void TstSourceRules::fileTimeRuleFindsARawTime_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("whole seconds")
        << "|| (state.st_ctim.tv_nsec == 0 && state.st_mtim.tv_nsec == 0)" << true;
    QTest::newRow("two times") << "seen.st_mtim.tv_sec != seen.st_ctim.tv_sec" << true;
    QTest::newRow("old field") << "if (info.st_mtime < limit)" << true;
    QTest::newRow("access time") << "const struct timespec t[2] = { s.st_atim, s.st_mtim };"
                                 << true;
    QTest::newRow("Qt's modification time")
        << "if (fileTime(path) < QFileInfo(other).lastModified())" << true;
    QTest::newRow("a time of our own") << "addSyncFile(path, fileTime(path));" << true;
    QTest::newRow("Qt's other times") << "return info.birthTime() < info.lastRead();" << true;
    QTest::newRow("change time") << "const QDateTime c = info.metadataChangeTime();" << true;
    QTest::newRow("set by utimensat")
        << "return ::utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW) == 0;" << true;
    QTest::newRow("set on a descriptor") << "ok = ::futimens(out, times) == 0;" << true;
    QTest::newRow("set the old way") << "utime(name, &times);" << true;
    QTest::newRow("set through Qt")
        << "file.setFileTime(time, QFileDevice::FileModificationTime);" << true;
    QTest::newRow("statx") << "return x.stx_mtime.tv_sec;" << true;
    QTest::newRow("the owner's time, in seconds")
        << "const qint64 at = KVXFileState::at(p).modified().tv_sec;" << true;
    QTest::newRow("the owner's time, in nanoseconds")
        << "return state.modified() . tv_nsec == 0;" << true;
    QTest::newRow("the owner's times compared")
        << "if (KVXFileState::at(a).accessed() < KVXFileState::at(b).modified())" << true;
    QTest::newRow("through the owner") << "KVXFileState(info).modifiedBefore(limit)" << false;
    QTest::newRow("which copy is newer, through the owner")
        << "if (KVXFileState::at(path).olderCopyThan(KVXFileState::at(copy)))" << false;
    QTest::newRow("a parameter of that name")
        << "const QDateTime &fileTime, bool changed)" << false;
    QTest::newRow("size") << "info.st_size == expected.size()" << false;
    QTest::newRow("a time handed on whole")
        << "keptStateName(path, state, KVXFileState(copy).modified());" << false;
    QTest::newRow("in a comment") << "// st_mtim keeps a write in its tick" << false;
}

void TstSourceRules::fileTimeRuleFindsARawTime()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    KvxTest::comparePlantedLine(fileTimeOffenders, QStringLiteral("document/planted.cpp"), line,
                                found);
}

// A cell editor's code after its dialog must not run once the editor went
// under it; only the scope's ask() and show() hand it back what it needs to
// go on, so a dialog of an editor runs through them.
void TstSourceRules::editorsRunDialogsThroughTheScope()
{
    const QMap<QString, QStringList> sources = sourceLines({ QStringLiteral("widgets") });
    QVERIFY(sources.contains(QStringLiteral("widgets/kvxeditordialogscope.h")));
    const QStringList offenders = editorDialogOffenders(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// The rule above finds a dialog of an editor run past the scope, where the
// editor is one the delegate creates, a base of one or a file using the scope.
void TstSourceRules::editorDialogRuleFindsUnguardedRuns_data()
{
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QString>("offence"); // empty where none is

    const auto body = [](const QStringList &lines) {
        return QStringList { QStringLiteral("void PlantedEdit::slot_clicked()"),
                             QStringLiteral("{") }
        + lines + QStringList { QStringLiteral("}") };
    };
    QTest::newRow("box before the field is touched")
        << body({ QStringLiteral("    KVXMessage::warning(this, tr(\"Fehler\"), text);"),
                  QStringLiteral("    setFocus();") })
        << "KVXMessage::warning";
    QTest::newRow("dialog's exec")
        << body({ QStringLiteral("    if (dialog->exec()) {"),
                  QStringLiteral("        setText(dialog->name());"), QStringLiteral("    }") })
        << "dialog->exec()";
    QTest::newRow("file dialog") << body(
        { QStringLiteral("    const QString chosen = getOpenFileName(nullptr, title);"),
          QStringLiteral("    setText(chosen);") })
                                 << "getOpenFileName";
    QTest::newRow("helper that shows a box, called unguarded")
        << (QStringList { QStringLiteral("int PlantedEdit::readCounter()"), QStringLiteral("{"),
                          QStringLiteral("    KVXMessage::warning(this, title, text);"),
                          QStringLiteral("    return -1;"), QStringLiteral("}") }
            + body({ QStringLiteral("    const int value = readCounter();"),
                     QStringLiteral("    setValue(value);") }))
        << "readCounter()";
    QTest::newRow("box under show")
        << body({ QStringLiteral("    if (!KVXEditorDialogScope::show(this, [this] {"),
                  QStringLiteral("            KVXMessage::warning(this, title, text);"),
                  QStringLiteral("        }))"), QStringLiteral("        return;"),
                  QStringLiteral("    setFocus();") })
        << QString();
    QTest::newRow("helper asked through the scope")
        << (QStringList { QStringLiteral("int PlantedEdit::readCounter()"), QStringLiteral("{"),
                          QStringLiteral("    KVXMessage::warning(this, title, text);"),
                          QStringLiteral("    return -1;"), QStringLiteral("}") }
            + body({ QStringLiteral("    const auto value = KVXEditorDialogScope::ask("),
                     QStringLiteral("        this, [this] { return readCounter(); });"),
                     QStringLiteral("    if (value)"),
                     QStringLiteral("        setValue(*value);") }))
        << QString();
    QTest::newRow("box shown by a timer once the editor's code is done")
        << body({ QStringLiteral("    QTimer::singleShot(0, parent, [parent, text] {"),
                  QStringLiteral("        KVXMessage::warning(parent, title, text); });") })
        << QString();
    QTest::newRow("box shown by a timer without a context object")
        << body({ QStringLiteral("    QTimer::singleShot(0, [parent, text] {"),
                  QStringLiteral("        KVXMessage::warning(parent, title, text); });") })
        << "KVXMessage::warning";
    QTest::newRow("box shown by a timer of a given type with its context object")
        << body({ QStringLiteral("    QTimer::singleShot(0, Qt::PreciseTimer, this, [this] {"),
                  QStringLiteral("        KVXMessage::warning(this, title, text); });") })
        << QString();
    // The timer type in the place of a context object is none.
    QTest::newRow("box shown by a timer of a given type without a context object")
        << body({ QStringLiteral("    QTimer::singleShot(0, Qt::PreciseTimer, [this] {"),
                  QStringLiteral("        KVXMessage::warning(this, title, text); });") })
        << "KVXMessage::warning";
    QTest::newRow("box shown by a timer whose context is the application")
        << body({ QStringLiteral("    QTimer::singleShot(0, qApp, [this] {"),
                  QStringLiteral("        KVXMessage::warning(this, title, text); });") })
        << "KVXMessage::warning";
    QTest::newRow("box shown by a timer whose context is the application's instance")
        << body({ QStringLiteral("    QTimer::singleShot(0, QCoreApplication::instance(),"),
                  QStringLiteral("                       [this] { KVXMessage::warning(this, title, "
                                 "text); });") })
        << "KVXMessage::warning";
    QTest::newRow("box opened later with the editor as its context")
        << body({ QStringLiteral("    KVXKeysAhead::openLater(this, this, [this] {"),
                  QStringLiteral("        KVXMessage::warning(this, title, text); });") })
        << QString();
    QTest::newRow("box opened later with the window as its context")
        << body({ QStringLiteral("    QPointer<QWidget> parent = window();"),
                  QStringLiteral("    KVXKeysAhead::openLater(this, parent, [parent, text] {"),
                  QStringLiteral("        KVXMessage::warning(parent, title, text); });") })
        << QString();
    QTest::newRow("box opened later with the application as its context")
        << body({ QStringLiteral("    KVXKeysAhead::openLater(this, QCoreApplication::instance(),"),
                  QStringLiteral("                            [this] { KVXMessage::warning(this, "
                                 "title, text); });") })
        << "KVXMessage::warning";
    QTest::newRow("box opened later without a context")
        << body({ QStringLiteral("    KVXKeysAhead::openLater(this, nullptr, [this] {"),
                  QStringLiteral("        KVXMessage::warning(this, title, text); });") })
        << "KVXMessage::warning";
    QTest::newRow("in a comment") << body({ QStringLiteral("    // KVXMessage::warning(this);") })
                                  << QString();
}

void TstSourceRules::editorDialogRuleFindsUnguardedRuns()
{
    QFETCH(QStringList, editor);
    QFETCH(QString, offence);
    QMap<QString, QStringList> sources;
    sources.insert(QStringLiteral("widgets/kvxplanteddelegate.cpp"),
                   { QStringLiteral("#include \"widgets/kvxeditordialogscope.h\""),
                     QStringLiteral("QWidget *Delegate::createEditor(QWidget *parent) const"),
                     QStringLiteral("{"), QStringLiteral("    return new PlantedEdit(parent);"),
                     QStringLiteral("}") });
    sources.insert(QStringLiteral("widgets/kvxplantededit.h"),
                   { QStringLiteral("class PlantedEdit : public QLineEdit"), QStringLiteral("{"),
                     QStringLiteral("};") });
    // Without the scope's header: a forgotten guard is found all the same.
    sources.insert(QStringLiteral("widgets/kvxplantededit.cpp"), editor);
    const QStringList offenders = editorDialogOffenders(sources);
    if (offence.isEmpty()) {
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(offenders.size(), 1);
    QVERIFY2(offenders.first().startsWith(QStringLiteral("widgets/kvxplantededit.cpp:"))
                 && offenders.first().contains(offence),
             qPrintable(offenders.first()));
}

void TstSourceRules::newNamesOfferedByTheirOwnerOnly()
{
    const QMap<QString, QStringList> sources = sourceLines(ProgramFolders);
    QVERIFY(sources.value(NewNameOwner)
                .join(QLatin1Char('\n'))
                .contains(QLatin1String("new KVXCompanyDialog(")));
    const QStringList offenders = newNameOfferOffenders(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// The rule above finds a dialog of "Neu..." however it is made outside its
// owner, and the harness's exemption only on its own line.
void TstSourceRules::newNameRuleFindsADialog_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    const QString picker = QStringLiteral("widgets/cwjcompanycombobox.cpp");
    QTest::newRow("new") << picker << "    auto *dialog = new KVXCompanyDialog(mode, this);"
                         << true;
    QTest::newRow("new, a parent on the next line")
        << picker << "    new KVXCompanyDialog(" << true;
    QTest::newRow("on the stack") << picker << "    KVXCompanyDialog dialog(mode, this);" << true;
    QTest::newRow("on the stack, braces") << picker << "    KVXCompanyDialog dialog{mode};" << true;
    QTest::newRow("const on the stack") << picker << "    const KVXCompanyDialog ask(3);" << true;
    QTest::newRow("a temporary") << picker << "    KVXCompanyDialog(mode, this).exec();" << true;
    QTest::newRow("make_unique") << picker
                                 << "    auto d = std::make_unique<KVXCompanyDialog>(mode);"
                                 << true;
    QTest::newRow("the harness's line elsewhere")
        << QStringLiteral("tools/kvxtool/cmd_other.cpp")
        << "        dialog.reset(new KVXCompanyDialog(value.isEmpty() ? 3 : value.toInt()));"
        << true;
    QTest::newRow("a pointer") << picker << "    KVXCompanyDialog *dialog = nullptr;" << false;
    QTest::newRow("a pointer kept") << picker << "    QPointer<KVXCompanyDialog> dialog;" << false;
    QTest::newRow("a cast") << picker << "    if (auto *d = qobject_cast<KVXCompanyDialog *>(w))"
                            << false;
    QTest::newRow("a comment") << picker << "    // new KVXCompanyDialog(mode, this)" << false;
}

void TstSourceRules::newNameRuleFindsADialog()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(bool, found);
    const QMap<QString, QStringList> tree = sourceLines(ProgramFolders);
    QMap<QString, QStringList> sources;
    // The owner and the harness as they are, so that only the plant speaks.
    sources.insert(NewNameOwner, tree.value(NewNameOwner));
    for (const auto &exemption : NewNameDialogsElsewhere)
        sources.insert(exemption.first, tree.value(exemption.first));
    sources[file] << QStringLiteral("{") << line << QStringLiteral("}");
    const QStringList offenders = newNameOfferOffenders(sources);
    QCOMPARE(offenders.size(), found ? 1 : 0);
    if (found)
        QVERIFY2(offenders.first().startsWith(file + QLatin1Char(':')),
                 qPrintable(offenders.first()));
}

// A number a dialog bounds is read as the program uses it in one place, its
// row: a raw read elsewhere takes a stored "abc" as 0 or a longer number as
// its wrap, and the settings file would carry what this PC never used.
void TstSourceRules::rangedSettingsReadThroughTheirRow()
{
    const QMap<QString, QString> texts = KvxTest::sourceTexts(ProgramFolders);
    QVERIFY(texts.size() > 50);
    QStringList ranged;
    const QStringList offenders = rangedReadOffenders(
        texts, keyConstants(texts.value(QStringLiteral("core/wjconstants.h"))), &ranged);
    QVERIFY(ranged.size() >= 10);
    QVERIFY2(!ranged.join(' ').contains('?'), qPrintable(ranged.join(' ')));
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void TstSourceRules::rangedReadRuleFindsRawReads_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("raw value") << "const int n = settings.value(WjKey::ImageSize, 1000).toInt();"
                               << true;
    QTest::newRow("own bounds")
        << "return CWjSettings().boundedInt(WjKey::NumberOfBackups, 5, 0, 25);" << true;
    QTest::newRow("read over two lines")
        << "combo->setCurrentIndex(settings.value(\n  WjKey::PhotoAlbumLayoutIndex).toInt());"
        << true;
    QTest::newRow("key spelled out")
        << "int w = QSettings().value(\"sketch/width\").toInt();" << true;
    QTest::newRow("through the row")
        << "spin->setValue(KVXSettingsFileFormat::storedInt(settings, WjKey::TipsLastShown));"
        << false;
    QTest::newRow("written") << "settings.setValue(WjKey::SketchHeight, spin->value());" << false;
    QTest::newRow("another key") << "settings.value(WjKey::PrintoutPdfDirectory).toString();"
                                 << false;
    QTest::newRow("in a comment") << "// settings.value(WjKey::ImageSize).toInt() wraps" << false;
}

void TstSourceRules::rangedReadRuleFindsRawReads()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    const QMap<QString, QString> own = KvxTest::sourceTexts({ QStringLiteral("core") });
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("widgets/planted.cpp"), QStringLiteral("{\n") + line + "\n}\n");
    QStringList ranged;
    const QStringList offenders = rangedReadOffenders(
        texts, keyConstants(own.value(QStringLiteral("core/wjconstants.h"))), &ranged);
    QCOMPARE(offenders.size(), found ? 1 : 0);
}

void TstSourceRules::layoutsOnlyInTheirStores()
{
    const QMap<QString, QString> texts = KvxTest::sourceTexts(ProgramFolders);
    QVERIFY(texts.size() > 50);
    const QStringList offenders = layoutKeyOffenders(texts);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    QVERIFY(texts.value(QStringLiteral("core/completerstore.cpp"))
                .contains(QLatin1String("\"columnID\"")));
    QVERIFY(texts.value(QStringLiteral("core/printtextstore.cpp"))
                .contains(QLatin1String("\"transEntry\"")));
}

void TstSourceRules::layoutRuleFindsKeys_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("switch read") << "settings.value(QStringLiteral(\"enabled\"), true).toBool();"
                                 << true;
    QTest::newRow("column written") << "settings.setValue(\"columnID\", column);" << true;
    QTest::newRow("table id") << "s.value(QLatin1String(\"tableID\"), -1)" << true;
    QTest::newRow("change time") << "settings.setValue(QStringLiteral(\"updateTime\"), now);"
                                 << true;
    QTest::newRow("language group")
        << "settings.beginGroup(QStringLiteral(\"completer_%1\").arg(language));" << true;
    QTest::newRow("through the store")
        << "settings.beginGroup(completerLanguageGroup(language));" << false;
    QTest::newRow("print text group")
        << "settings.beginGroup(QStringLiteral(\"printTexts_%1\").arg(language));" << true;
    QTest::newRow("printed text") << "settings.setValue(QStringLiteral(\"transEntry\"), text);"
                                  << true;
    QTest::newRow("array by the suggestion store's name")
        << "const int count = settings.beginReadArray(CompleterKey::Values);" << true;
    QTest::newRow("through the print text store")
        << "const PrintTexts texts = PrintTextStore::read(settings, language);" << false;
    QTest::newRow("another word") << "button->setProperty(\"enabledState\", true);" << false;
    QTest::newRow("in a comment") << "// \"completer_<code>\" holds the lists" << false;
}

void TstSourceRules::layoutRuleFindsKeys()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("widgets/planted.cpp"), QStringLiteral("{\n") + line + "\n}\n");
    QCOMPARE(layoutKeyOffenders(texts).size(), found ? 1 : 0);
}

// A test's memory bound reads the peak through KvxTest::peakMemoryKb()
// alone: under AddressSanitizer the peak grows with every byte ever
// allocated, and only that reader knows to say nothing there. What the
// process holds now and the peak's new start are read and set beside it.
void TstSourceRules::peakMemoryReadByItsOwnerOnly()
{
    const Scan scan
        = scanSources({ QStringLiteral("tests") },
                      QRegularExpression(QStringLiteral("VmHWM|VmPeak|VmRSS|clear_refs")),
                      [](const QString &relative) {
                          return relative == QLatin1String("tests/common/cputime.cpp")
                              || relative == QLatin1String("tests/core/tst_sourcerules.cpp");
                      });
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// Keys typed ahead of a dialog are held and given again in one place; a key
// given or built to be sent elsewhere is one the table of the rule names.
void TstSourceRules::keysHeldByTheirOwnerOnly()
{
    const QMap<QString, QStringList> sources = sourceLines(ProgramFolders);
    QVERIFY(sources.size() > 50);
    QVERIFY(sources.value(QStringLiteral("core/kvxkeysahead.cpp"))
                .join(QLatin1Char('\n'))
                .contains(QLatin1String("QWindowSystemInterface::handleKeyEvent")));
    const QStringList offenders = keyHoldOffenders(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// The rule above finds a key given or built outside the hold, and one more
// key built in a file that may build one.
void TstSourceRules::keyHoldRuleFindsAKey_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("found"); // the line found, 0 for none
    const QString editor = QStringLiteral("editor/planted.cpp");
    QTest::newRow("given as typed")
        << editor
        << QStringList { "QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, k, m);" }
        << 1;
    QTest::newRow("given as typed, extended")
        << editor
        << QStringList { "QWindowSystemInterface::handleExtendedKeyEvent(w, t, k, m, 0, 0, 0);" }
        << 1;
    QTest::newRow("built and sent")
        << editor
        << QStringList { "QKeyEvent again(QEvent::KeyPress, key, mods, text);",
                         "QCoreApplication::sendEvent(target, &again);" }
        << 1;
    QTest::newRow("built and posted")
        << editor
        << QStringList { "QCoreApplication::postEvent(",
                         "    target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, {}));" }
        << 2;
    QTest::newRow("kept for later")
        << editor << QStringList { "m_keys.append(std::make_unique<QKeyEvent>(*key));" } << 1;
    QTest::newRow("built as an argument")
        << editor << QStringList { "m_table->take(QKeyEvent(QEvent::KeyPress, k, m));" } << 1;
    QTest::newRow("braced") << editor << QStringList { "QKeyEvent key { QEvent::KeyPress, k, m };" }
                            << 1;
    QTest::newRow("built const")
        << editor << QStringList { "QKeyEvent const again(QEvent::KeyPress, key, mods, text);" }
        << 1;
    QTest::newRow("built const, the other way")
        << editor << QStringList { "const QKeyEvent again { QEvent::KeyPress, k, m };" } << 1;
    QTest::newRow("copied") << editor << QStringList { "QKeyEvent again = *key;" } << 1;
    QTest::newRow("a second one in a file that passes one on")
        << "widgets/kvxcompleter.cpp"
        << QStringList { "QKeyEvent leave(QEvent::KeyPress, k, m);",
                         "QKeyEvent again(QEvent::KeyPress, k, m);" }
        << 2;
    QTest::newRow("the one a file passes on")
        << "widgets/kvxcompleter.cpp" << QStringList { "QKeyEvent leave(QEvent::KeyPress, k, m);" }
        << 0;
    QTest::newRow("in the hold") << "core/kvxkeysahead.cpp"
                                 << QStringList { "QWindowSystemInterface::handleKeyEvent<"
                                                  "QWindowSystemInterface::SynchronousDelivery>(" }
                                 << 0;
    QTest::newRow("a key handled") << editor
                                   << QStringList { "auto *key = static_cast<QKeyEvent *>(event);",
                                                    "void keyPressEvent(QKeyEvent *event);",
                                                    "bool take(const QKeyEvent &key)" }
                                   << 0;
    QTest::newRow("in a comment") << editor
                                  << QStringList { "// QKeyEvent again(QEvent::KeyPress, k, m);" }
                                  << 0;
}

void TstSourceRules::keyHoldRuleFindsAKey()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(int, found);
    KvxTest::comparePlanted(keyHoldOffenders, file, lines, found);
}

// A test waits for the state it checks, never for a while: see the rule.
void TstSourceRules::testsWaitForStatesNotTimes()
{
    // This file plants the rule's own rows.
    QMap<QString, QStringList> tests = sourceLines({ QStringLiteral("tests") });
    tests.remove(QStringLiteral("tests/core/tst_sourcerules.cpp"));
    QVERIFY(tests.size() > 50);
    QStringList stale;
    const QStringList offenders = clockWaitOffenders(tests, &stale);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    QVERIFY2(stale.isEmpty(),
             qPrintable(QStringLiteral("Ausnahme ohne Zeile:\n") + stale.join(QLatin1Char('\n'))));
}

// The rule above catches what it should.
void TstSourceRules::clockWaitRuleFindsAWaitBeforeACheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("found"); // the line found, 0 for none
    const QString test = QStringLiteral("tests/document/tst_planted.cpp");
    QTest::newRow("a wait, then a check")
        << test << QStringList { "QTest::qWait(1);", "QCOMPARE(dates.count(), 0);" } << 1;
    QTest::newRow("a wait, a blank line and a comment, then a check")
        << test
        << QStringList { "QTest::qWait(20);", "", "// the hash is made by now",
                         "QVERIFY(KvxTest::fileHashThreadsEnded());" }
        << 1;
    QTest::newRow("a poll by hand")
        << test
        << QStringList { "for (int i = 0; i < 500 && !box->property(\"kvxKeysTaken\").toBool(); "
                         "++i)",
                         "    QTest::qWait(10);" }
        << 2;
    QTest::newRow("a poll by hand on one line")
        << test << QStringList { "while (!finished) QTest::qWait(10);" } << 1;
    QTest::newRow("a poll until the clock runs out")
        << test
        << QStringList { "while (!finished && timer.elapsed() < ms)", "    QTest::qWait(10);" }
        << 2;
    QTest::newRow("an exempted pause in another file")
        << test
        << QStringList { "QTest::qWait(delay);", "QCOMPARE(QApplication::focusWidget(), crews);" }
        << 1;
    QTest::newRow("a wait for the state")
        << test << QStringList { "QTRY_COMPARE(dates.count(), 1);", "QCOMPARE(dates.count(), 1);" }
        << 0;
    QTest::newRow("a user's pause before the next key")
        << test << QStringList { "QTest::qWait(delay);", "QTest::keyClick(target, Qt::Key_Tab);" }
        << 0;
    QTest::newRow("a wait inside a loop's block")
        << test
        << QStringList { "for (const QString &key : keys) {", "    QTest::qWait(delay);",
                         "    QTest::keyClicks(target, key);", "}" }
        << 0;
    QTest::newRow("in a comment") << test
                                  << QStringList { "// QTest::qWait(10);", "QVERIFY(done);" } << 0;
    QTest::newRow("the exempted pause")
        << QStringLiteral("tests/app/tst_keysafteradd.cpp")
        << QStringList { "QTest::qWait(delay);", "QCOMPARE(QApplication::focusWidget(), crews);" }
        << 0;
}

void TstSourceRules::clockWaitRuleFindsAWaitBeforeACheck()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(int, found);
    KvxTest::comparePlanted(
        [](const QMap<QString, QStringList> &sources) { return clockWaitOffenders(sources); }, file,
        lines, found);
}

// The program's settings store is named once (Wj::OrganisationName,
// Wj::ApplicationName): a benchmark or the harness that names it by hand
// reads another store the day the names change.
void TstSourceRules::programNamedByItsConstantsOnly()
{
    const QRegularExpression byHand(
        QStringLiteral("\\bset(Organization|Application)Name\\s*\\(\\s*(?!Wj::\\w+Name\\s*\\))"));
    QVERIFY(byHand
                .match(QStringLiteral(
                    "QCoreApplication::setOrganizationName(QStringLiteral(\"Tarnholm\"));"))
                .hasMatch());
    QVERIFY(byHand.match(QStringLiteral("app.setApplicationName(name);")).hasMatch());
    QVERIFY(
        !byHand.match(QStringLiteral("QCoreApplication::setApplicationName(Wj::ApplicationName);"))
             .hasMatch());
    const Scan scan = scanSources(ProgramFolders + QStringList { QStringLiteral("bench") }, byHand);
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// A table row of time records is split into its lead lines and its records
// in one place, CWjRecordRow::build, whatever printout measures the cells:
// a second split (the table of records by hand, a row made from its parts,
// a copy of the row's line type) would drift from the first.
void TstSourceRules::recordRowsBuiltByTheirBuilderOnly()
{
    KvxTest::compareCleanTree(recordRowOffenders, sourceLines(ProgramFolders),
                              { QStringLiteral("printout/cwjrecordrow.cpp") });
}

// The rule above catches what it should: each line here, in a printout,
// splits a row of its own, in whichever container.
void TstSourceRules::recordRowRuleFindsASplit_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("records by hand") << "QVector<QVector<CWjCellParts>> records;" << true;
    QTest::newRow("records in lists") << "QList<QVector<CWjCellParts>> records;" << true;
    QTest::newRow("records in standard vectors")
        << "std::vector<QList<CWjCellParts> > records;" << true;
    QTest::newRow("the parts spelled out")
        << "QVector<QVector<QList<CWjRowPart>>> records;" << true;
    QTest::newRow("the parts spelled out, spaced")
        << "QList< QVector< QVector< const CWjRowPart > > > records;" << true;
    QTest::newRow("a row named for nesting") << "using Record = QVector<CWjCellParts>;" << true;
    QTest::newRow("a row made from its parts") << "return CWjRecordRow(lead, records);" << true;
    QTest::newRow("a row made in place") << "return CWjRecordRow{ lead, records };" << true;
    QTest::newRow("a line type of its own") << "struct Line : public CWjRowPart {" << true;
    QTest::newRow("one row of cells") << "QVector<CWjCellParts> parts;" << false;
    QTest::newRow("a printout's row") << "CWjRecordRow record_row(QPainter *painter," << false;
    QTest::newRow("built") << "const CWjRecordRow row = CWjRecordRow::build(blocks, 0, parts);"
                           << false;
    QTest::newRow("a cell's parts") << "CWjCellParts parts;" << false;
    QTest::newRow("in a comment") << "// QVector<QVector<CWjCellParts>> by hand" << false;
}

void TstSourceRules::recordRowRuleFindsASplit()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    KvxTest::comparePlantedLine(recordRowOffenders, QStringLiteral("printout/planted.cpp"), line,
                                found);
}

// A printout's table rows go over page breaks through one walker
// (CWjRecordRow::print): a second one carries its own "the first line on a
// fresh page goes in anyway" and its own clip, and the printouts drift apart
// on a row taller than a page. A loop that asks the walker's lineGoesIn line
// by line, or keeps a flag of its own for the page it just broke, is such a
// second walk, however faithfully it asks. Whether a block prints anything
// has one answer too (cwjHasText): two of them disagreed on a cell of blanks.
static const QRegularExpression &rowWalkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("!\\s*\\(\\s*\\w*[fF]resh\\w*\\s*&&"
                       "|\\|\\|\\s*\\(?\\s*\\w*[fF]resh\\w*\\s*&&"
                       "|\\blineGoesIn\\s*\\("
                       "|\\b\\w*[fF]resh\\w*\\s*=\\s*(true|!)"
                       "|\\bbool\\s+\\w+\\s*\\(\\s*const\\s+CWjTextBlock\\s*&"
                       "|\\bbool\\s+\\w+\\s*\\(\\s*const\\s+QList\\s*<\\s*CWjTextCell\\s*>\\s*&"));
    return pattern;
}

void TstSourceRules::rowsWalkedByTheirWalkerOnly()
{
    const Scan scan = scanSources(ProgramFolders, rowWalkPattern(), [](const QString &relative) {
        return relative.startsWith(QLatin1String("printout/cwjrecordrow."))
            || relative == QLatin1String("printout/cwjtextcell.h");
    });
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

void TstSourceRules::rowWalkRuleFindsASecondWalk_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("the list's own walk")
        << "if (y + part.height - 1 > body_bottom && !(freshPage && first))" << true;
    QTest::newRow("the section's own walk")
        << "if (y + h - 1 > r.body_bottom && !(freshPage && !placedHere))" << true;
    QTest::newRow("spelled as an or") << "if (fits || (onFreshPage && first))" << true;
    QTest::newRow("a hasText of the time recording")
        << "bool hasText(const CWjTextBlock &block)" << true;
    QTest::newRow("a blank test of another name")
        << "static bool blockIsEmpty(const CWjTextBlock& block)" << true;
    QTest::newRow("the block spelled as its list")
        << "bool anyText(const QList<CWjTextCell> &cells)" << true;
    QTest::newRow("the section's walk asking the walker line by line")
        << "if (!CWjRecordRow::lineGoesIn(y, h, r.body_bottom, freshPage && !placedHere))" << true;
    QTest::newRow("the walker's question spelled over two lines")
        << "const bool goes = CWjRecordRow::lineGoesIn (" << true;
    QTest::newRow("the section's own fresh page") << "freshPage = true;" << true;
    QTest::newRow("a fresh page of another name") << "onFreshPage=true;" << true;
    QTest::newRow("a fresh page turned over") << "fresh_page = !fresh_page;" << true;
    QTest::newRow("handing the row to the walker")
        << "const QVector<int> bottoms = layout.print(r.current_y, r.body_bottom, draw, "
           "breakPage, {}, flow);"
        << false;
    QTest::newRow("a fresh folder") << "const QString fresh = freshFolder(parent);" << false;
    QTest::newRow("asking the one answer") << "if (cwjHasText(counts))" << false;
}

void TstSourceRules::rowWalkRuleFindsASecondWalk()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    QCOMPARE(rowWalkPattern().match(line).hasMatch(), found);
}

// The script runs' mode, kind and script set are named where the program
// and its harness call them: a bare number reads as any of them.
void TstSourceRules::scriptRunsCalledByNamedValues()
{
    const QRegularExpression bare(QStringLiteral(
        "\\b(runPrint|runImportExport)\\s*\\(\\s*(\\d|[^,()]*\\?\\s*\\d|[^,()]*,\\s*\\d)"));
    QVERIFY(bare.match(QStringLiteral("scripts.runPrint(3, 0, m_document,")).hasMatch());
    QVERIFY(bare.match(QStringLiteral("env.runPrint(pdf ? 1 : 3, kind,")).hasMatch());
    QVERIFY(bare.match(QStringLiteral("scripts.runImportExport(ScriptSetMobileDevice, 2, d, id);"))
                .hasMatch());
    QVERIFY(!bare.match(QStringLiteral("scripts.runImportExport(ScriptSetMobileDevice, "
                                       "ScriptExportEntry, m_document, id);"))
                 .hasMatch());
    const Scan scan = scanSources(KvxTest::programFolders(), bare);
    QVERIFY(scan.files > 50);
    QVERIFY2(scan.offenders.isEmpty(), qPrintable(scan.offenders.join(QLatin1Char('\n'))));
}

// --- which copy is newer ------------------------------------------------------------

namespace {

// The places outside the file-state type where a copy's time is taken out
// of it and compared, or kept to be compared later: the modification time
// (`modified()`), a copy time in its kept form (`kept()`, a last
// synchronisation as the list keeps it) weighed with an operator, in
// seconds or against another, or held in a QDateTime. Its own questions
// (newerThan, olderThan, sameAs, sinceSync) carry the rule of whole seconds
// and of the last synchronisation's second; a comparison elsewhere would
// drift from them.
QStringList copyTimeOffenders(const QMap<QString, QStringList> &sources)
{
    static const QRegularExpression taken(
        QStringLiteral("(\\.|->)\\s*(modified|kept)\\s*\\(\\s*\\)|\\b(copyTime|lastSyncTime|"
                       "exchangeTime|syncTime)\\s*\\("));
    static const QRegularExpression weighed(QStringLiteral(
        "\\s(<|>|<=|>=|==|!=)\\s|\\b(to(M)?SecsSinceEpoch|secsTo|msecsTo|addSecs|addMSecs|"
        "qMax|qMin|max|min|minmax)\\b|\\.\\s*tv_n?sec\\b|\\bstd::(sort|less|greater)\\b"));
    static const QRegularExpression held(
        QStringLiteral("\\bQDateTime\\s+&?\\s*\\w+\\s*(=|\\{)[^;]*((\\.|->)\\s*kept\\s*\\(|"
                       "\\b(copyTime|lastSyncTime|exchangeTime|syncTime)\\s*\\()"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("platform/kvxfilestate.")))
            continue;
        for (int i = 0; i < it.value().size(); ++i) {
            const QString code = codeOf(it.value().at(i)).code;
            if ((taken.match(code).hasMatch() && weighed.match(code).hasMatch())
                || held.match(code).hasMatch())
                offenders << KvxTest::offence(it.key(), i + 1, it.value().at(i));
        }
    }
    return offenders;
}

} // namespace

void TstSourceRules::copyTimesComparedByTheirOwnerOnly()
{
    KvxTest::compareCleanTree(copyTimeOffenders,
                              sourceLines(ProgramFolders + QStringList { QStringLiteral("bench") }),
                              { QStringLiteral("exchange/kvxdropboxtransfer.cpp"),
                                QStringLiteral("bench/dropbox_sync.cpp") });
}

// The rule above catches what it should: each line here weighs a copy's
// time outside its owner.
void TstSourceRules::copyTimeRuleFindsATakenTime_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("kept times compared")
        << "if (latest.isValid() && copyTime(localPath).kept() <= latest)" << true;
    QTest::newRow("the last synchronisation compared")
        << "if (m_list.lastSyncTime(localPath) > dropboxTime.kept())" << true;
    QTest::newRow("seconds taken out") << "seconds = latest.kept().toSecsSinceEpoch() + 1;" << true;
    QTest::newRow("the later of two")
        << "stamp(localPath, qMax(localTime.kept(), lastSync.kept()));" << true;
    QTest::newRow("the modification time's seconds")
        << "return KVXFileState::at(p).modified().tv_sec < other;" << true;
    QTest::newRow("the modification time, compared whole")
        << "if (one.modified().tv_nsec == 0)" << true;
    QTest::newRow("held to be compared later")
        << "const QDateTime time = KVXFileState::at(path).copyTime().kept();" << true;
    QTest::newRow("the last synchronisation held")
        << "const QDateTime lastSync = lastSyncTime(path);" << true;
    QTest::newRow("the time the synchronisation weighs, held")
        << "const QDateTime dropboxTime = m_list.syncTime(localPath, dropboxPath);" << true;
    QTest::newRow("the getter of the kept form")
        << "QDateTime lastSyncTime(const QString &path) const { return m_list.lastSyncTime(path); }"
        << false;
    QTest::newRow("asked of the owner")
        << "if (localTime.newerThan(lastSync) && dropboxTime.newerThan(lastSync))" << false;
    QTest::newRow("the same second, asked of the owner")
        << "if (!localTime.isValid() || localTime.sameAs(dropboxTime))" << false;
    QTest::newRow("kept in the settings") << "record.lastSync = time.kept();" << false;
    QTest::newRow("handed on to be kept") << "addSyncFile(path, copyTime(path).kept());" << false;
    QTest::newRow("in a comment") << "// copyTime(a).kept() < copyTime(b).kept() drifts" << false;
}

void TstSourceRules::copyTimeRuleFindsATakenTime()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    KvxTest::comparePlantedLine(copyTimeOffenders, QStringLiteral("exchange/planted.cpp"), line,
                                found);
}

// Every action of the main window that leaves the shown report's row goes
// out through leaveRow, whose answer it cannot drop.
void TstSourceRules::rowLeftThroughOneWay()
{
    const QMap<QString, QStringList> sources = sourceLines(ProgramFolders);
    QVERIFY(sources.size() > 50);
    QVERIFY(sources.value(QStringLiteral("editor/kvxentrywidget.h"))
                .join(QLatin1Char('\n'))
                .contains(QLatin1String("[[nodiscard]] bool actionAskForSubmit()")));
    QVERIFY(sources.value(QStringLiteral("mainwindow/kvxmainwindow.h"))
                .join(QLatin1Char('\n'))
                .contains(QLatin1String("[[nodiscard]] bool leaveRow()")));
    const QStringList offenders = rowLeavingOffenders(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void TstSourceRules::rowLeavingRuleFindsAHandCall_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("offends");
    const auto slot = [](const QString &function, const QString &call) {
        return QStringList { QStringLiteral("void %1()").arg(function), QStringLiteral("{"), call,
                             QStringLiteral("}") };
    };
    QTest::newRow("a printout's hand call")
        << QStringLiteral("mainwindow/kvxmainwindow_output.cpp")
        << slot(QStringLiteral("KVXMainWindow::on_actionPlanted_triggered"),
                QStringLiteral("    entryWidget()->actionAskForSubmit();"))
        << true;
    QTest::newRow("its answer taken and dropped")
        << QStringLiteral("mainwindow/kvxmainwindow_output.cpp")
        << slot(QStringLiteral("KVXMainWindow::on_actionPlanted_triggered"),
                QStringLiteral("    (void)entryWidget()->actionAskForSubmit();"))
        << true;
    QTest::newRow("a helper class's call")
        << QStringLiteral("mainwindow/kvxmainwindow_dropbox.cpp")
        << slot(
               QStringLiteral("KVXWindowDropboxUser::saveDocument"),
               QStringLiteral("    const bool ok = m_window.entryWidget()->actionAskForSubmit ();"))
        << true;
    QTest::newRow("the store itself, past the offer")
        << QStringLiteral("mainwindow/kvxmainwindow.cpp")
        << slot(QStringLiteral("KVXMainWindow::on_actionPlanted_triggered"),
                QStringLiteral("    if (!entryWidget()->actionSubmit())"))
        << true;
    QTest::newRow("the end's keeping elsewhere")
        << QStringLiteral("app/kvxstartup.cpp")
        << slot(QStringLiteral("KVXStartup::planted"),
                QStringLiteral("    (void)m_window->entryWidget()->keepAtEnd(nullptr);"))
        << true;
    QTest::newRow("the one way out")
        << QStringLiteral("mainwindow/kvxmainwindow.cpp")
        << slot(QStringLiteral("KVXMainWindow::leaveRow"),
                QStringLiteral("    return entryWidget()->actionAskForSubmit();"))
        << false;
    QTest::newRow("a comment naming it")
        << QStringLiteral("mainwindow/kvxmainwindow.cpp")
        << slot(QStringLiteral("KVXMainWindow::on_actionPlanted_triggered"),
                QStringLiteral("    // no actionAskForSubmit() here"))
        << false;
}

void TstSourceRules::rowLeavingRuleFindsAHandCall()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(bool, offends);
    QCOMPARE(rowLeavingOffenders({ { file, lines } }).size(), offends ? 1 : 0);
}

namespace {
// The dialogs of the main window's rooms and widgets whose own code edits the
// document: a QDialog subclass whose pair of files names the document's
// classes and writes through them. Each name with whether it runs under the
// end's register of open dialogs. A cell's dialogs run through the editor's
// scope, which registers them itself (and another rule keeps them there).
QMap<QString, bool> documentDialogs(const QMap<QString, QStringList> &sources)
{
    const QRegularExpression declared(
        QStringLiteral("\\bclass\\s+(?:\\w+\\s+)?(\\w+)\\s*:\\s*public\\s+QDialog\\b"));
    const QRegularExpression document(QStringLiteral("\\b(KVXDocument|KVXSqlTableModel)\\b"));
    const QRegularExpression writes(
        QStringLiteral("\\b(setData|setDataById|setFieldData|submitAll|insertRows?|removeRows?|"
                       "KVXTransactionGuard)\\s*[({]|\\bKVXTransactionGuard\\s+\\w+"));
    const QRegularExpression registered(QStringLiteral("\\bKVXDialogEdits::Open\\b"));
    QMap<QString, bool> found;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QString &header = it.key();
        const bool ours = header.startsWith(QLatin1String("editor/"))
            || header.startsWith(QLatin1String("mainwindow/"))
            || header.startsWith(QLatin1String("widgets/"));
        if (!ours || !header.endsWith(QLatin1String(".h")))
            continue;
        QString code;
        const QString source = header.left(header.size() - 1) + QStringLiteral("cpp");
        for (const QString &file : { header, source }) {
            for (const QString &line : sources.value(file))
                code += codeOf(line).code + QLatin1Char('\n');
        }
        QRegularExpressionMatchIterator classes = declared.globalMatch(code);
        while (classes.hasNext()) {
            const QString name = classes.next().captured(1);
            if (document.match(code).hasMatch() && writes.match(code).hasMatch())
                found.insert(name, registered.match(code).hasMatch());
        }
    }
    return found;
}
} // namespace

// Every dialog that edits the document tells the program's end that it is
// open, so that what is typed into it is kept when nobody answers it.
void TstSourceRules::documentDialogsKeptAtTheEnd()
{
    const QMap<QString, bool> found = documentDialogs(sourceLines(ProgramFolders));
    qInfo("dialogs that edit the document: %s",
          qPrintable(found.keys().join(QStringLiteral(", "))));
    for (const char *known :
         { "KVXProjectDataWidget", "KVXTableViewDialog", "KVXTimeRecordingWidget" })
        QVERIFY2(found.contains(QLatin1String(known)), known);
    QStringList unkept;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!it.value())
            unkept << it.key();
    }
    QVERIFY2(unkept.isEmpty(), qPrintable(unkept.join(QLatin1Char('\n'))));
}

void TstSourceRules::documentDialogRuleFindsAnUnkeptDialog_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("unkept");
    const QStringList dialog { QStringLiteral("class KVXPlantedDialog : public QDialog"),
                               QStringLiteral("{"), QStringLiteral("    KVXDocument *m_document;"),
                               QStringLiteral("};") };
    const QStringList writing { QStringLiteral("int KVXPlantedDialog::exec()"), QStringLiteral("{"),
                                QStringLiteral("    m_model->setDataById(1, field, value);"),
                                QStringLiteral("    return QDialog::exec();"),
                                QStringLiteral("}") };
    QStringList kept = writing;
    kept.insert(2, QStringLiteral("    const KVXDialogEdits::Open open(this, title, keep);"));
    QStringList commented = writing;
    commented.insert(2, QStringLiteral("    // no KVXDialogEdits::Open here"));
    QStringList guarded = writing;
    guarded[2] = QStringLiteral("    KVXTransactionGuard guard(m_document);");
    QTest::newRow("a dialog that writes, unkept") << dialog << writing << 1 << 1;
    QTest::newRow("one that writes in a guard, unkept") << dialog << guarded << 1 << 1;
    QTest::newRow("the register named in a comment only") << dialog << commented << 1 << 1;
    QTest::newRow("a dialog that writes, kept") << dialog << kept << 1 << 0;
    QTest::newRow("a dialog that only reads")
        << dialog << QStringList { QStringLiteral("    m_model->fieldData(0, field);") } << 0 << 0;
    QStringList widget = dialog;
    widget[0] = QStringLiteral("class KVXPlantedWidget : public QWidget");
    QTest::newRow("no dialog") << widget << writing << 0 << 0;
}

void TstSourceRules::documentDialogRuleFindsAnUnkeptDialog()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, source);
    QFETCH(int, found);
    QFETCH(int, unkept);
    const QMap<QString, bool> dialogs
        = documentDialogs({ { QStringLiteral("widgets/kvxplanted.h"), header },
                            { QStringLiteral("widgets/kvxplanted.cpp"), source } });
    QCOMPARE(dialogs.size(), found);
    QCOMPARE(int(std::count(dialogs.cbegin(), dialogs.cend(), false)), unkept);
    // The same files outside the rooms and widgets are another rule's.
    QCOMPARE(documentDialogs({ { QStringLiteral("lists/kvxplanted.h"), header },
                               { QStringLiteral("lists/kvxplanted.cpp"), source } })
                 .size(),
             0);
}

QTEST_GUILESS_MAIN(TstSourceRules)
#include "tst_sourcerules.moc"
