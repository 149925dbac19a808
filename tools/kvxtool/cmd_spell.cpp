// Spell checking from the command line: what a shipped dictionary says about
// words, and a picture of a spell-checking field with its marks.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxglobals.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxspellcheckerdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace {

// The dictionary the program loads for a code, without a user dictionary, so
// that the harness never writes the user's words.
std::unique_ptr<KVXSpellChecker> loadShipped(const QString &code)
{
    // The path starts at the executable's folder, not the working directory: DE gives "<program
    // folder>/../Dictionaries/kvx_DE", with the ".." folded away by cleanPath. The code is used
    // exactly as typed.
    const QString base = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                         + QStringLiteral("/../Dictionaries/kvx_") + code);
    std::unique_ptr<KVXSpellChecker> checker(new KVXSpellChecker(QString()));
    if (!checker->load(base)) {
        KvxTool::error(QStringLiteral("Wörterbuch %1 nicht geladen").arg(base));
        return nullptr;
    }
    checker->setActive(true);
    return checker;
}

// A misspelt word is a finding, not a failure: the exit code is 1 only when the dictionary does
// not load, so a caller has to read the printed lines to learn the verdicts.
int runCheck(const QStringList &args)
{
    if (args.size() < 2)
        return KvxTool::usage(QStringLiteral("spell-check"));
    const std::unique_ptr<KVXSpellChecker> checker = loadShipped(args.first());
    if (!checker)
        return 1;
    KvxTool::out(QStringLiteral("Kodierung: %1").arg(checker->encoding()));
    for (const QString &word : args.mid(1)) {
        if (checker->spell(word))
            KvxTool::out(QStringLiteral("%1: richtig").arg(word));
        else
            KvxTool::out(QStringLiteral("%1: falsch; Vorschläge: %2")
                             .arg(word, checker->suggest(word).join(QStringLiteral(", "))));
    }
    return 0;
}

int runShot(const QStringList &args)
{
    if (args.size() < 2)
        return KvxTool::usage(QStringLiteral("spell-shot"));
    // The third argument is optional; value() returns DE when the list holds only two.
    std::unique_ptr<KVXSpellChecker> checker = loadShipped(args.value(2, QStringLiteral("DE")));
    if (!checker)
        return 1;
    // The field below is given no checker of its own, so the global must be set before it is
    // constructed. The global only borrows the pointer; the unique_ptr stays the owner.
    g_spellChecker = checker.get();

    int result = 0;
    {
        KVXSpellCheckerCompleterTextEdit field;
        field.resize(420, 90);
        field.setPlainText(args.at(1));
        field.show();
        field.activateWindow();
        // Showing the field and marking its words depend on events, which run only inside a loop.
        // The loop turns for 300 ms before the picture is taken, so the command takes at least
        // about that long.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        // save() is given no format and picks it from the file name's suffix, so a name without a
        // known image suffix fails here and yields exit code 1.
        if (field.grab().save(args.at(0))) {
            KvxTool::out(QStringLiteral("%1: %2 x %3")
                             .arg(args.at(0))
                             .arg(field.width())
                             .arg(field.height()));
        } else {
            KvxTool::error(QStringLiteral("Bild %1 nicht geschrieben").arg(args.at(0)));
            result = 1;
        }
    }
    // The inner block has already destroyed the field, so the global is cleared when the field can
    // no longer use it and before the checker is freed on return.
    g_spellChecker = nullptr;
    return result;
}

// The dialog as a walk shows it for one word; the picture is taken while it
// runs, then it is cancelled.
int runDialogShot(const QStringList &args)
{
    if (args.size() < 2)
        return KvxTool::usage(QStringLiteral("spell-dialog-shot"));
    std::unique_ptr<KVXSpellChecker> checker = loadShipped(args.value(2, QStringLiteral("DE")));
    if (!checker)
        return 1;
    // Declared after the checker, so it is destroyed first and its pointer never outlives the
    // dictionary.
    KVXSpellCheckerDialog dialog(checker.get());
    bool saved = false;
    // The timer has to be started before checkWord(), which blocks while the dialog runs; reject()
    // then ends that run. If checkWord() came back before the timer fired, saved would still be
    // false and the command would report a failure.
    QTimer::singleShot(500, &dialog, [&] {
        saved = dialog.grab().save(args.at(0));
        dialog.reject();
    });
    dialog.checkWord(args.at(1));
    if (!saved) {
        KvxTool::error(QStringLiteral("Bild %1 nicht geschrieben").arg(args.at(0)));
        return 1;
    }
    KvxTool::out(
        QStringLiteral("%1: %2 x %3").arg(args.at(0)).arg(dialog.width()).arg(dialog.height()));
    return 0;
}

KVXToolCommand checkCommand("spell-check", "CODE WORD...",
                            "checks words against the shipped dictionary of a code (DE, EN, ES, "
                            "GR, RM, RU, USA) and lists suggestions for wrong ones",
                            &runCheck);
KVXToolCommand shotCommand("spell-shot", "FILE.png TEXT [CODE]",
                           "saves a picture of a spell-checking text field holding TEXT", &runShot);
KVXToolCommand dialogShotCommand("spell-dialog-shot", "FILE.png WORD [CODE]",
                                 "saves a picture of the spell-check dialog showing WORD",
                                 &runDialogShot);

} // namespace
