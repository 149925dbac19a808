#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfonts.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QTextStream>

#include <cstdio>

namespace {
struct Entry
{
    QString usage;
    QString help;
    KVXToolCommand::Function function;
};

QMap<QString, Entry> &registry()
{
    static QMap<QString, Entry> commands;
    return commands;
}

int runHelp(const QStringList &)
{
    KvxTool::out(QStringLiteral("usage: kvxtool COMMAND [ARGS]\n\ncommands:"));
    for (auto it = registry().cbegin(); it != registry().cend(); ++it) {
        KvxTool::out(QStringLiteral("  %1 %2\n      %3").arg(it.key(), it->usage, it->help));
    }
    return 0;
}

int runVersion(const QStringList &)
{
    KvxTool::out(QStringLiteral("kvxtool %1").arg(QStringLiteral(KVX_VERSION)));
    return 0;
}

KVXToolCommand helpCommand("help", "", "lists the commands", &runHelp);
KVXToolCommand versionCommand("version", "", "prints the program version", &runVersion);

// A question whose default is to try again ("Wiederholen") and that comes
// back in the same words waits on something outside the program (another
// program's transaction, say), which a script cannot resolve: after this
// many tries the way out is taken instead, so that no run asks for ever.
constexpr int SameQuestionAnswers = 3;

// The way out of a question, where it has one.
QMessageBox::StandardButton wayOut(const KVXMessage::Request &request)
{
    for (QMessageBox::StandardButton b :
         { QMessageBox::Cancel, QMessageBox::Abort, QMessageBox::No, QMessageBox::Close }) {
        if (request.buttons & b)
            return b;
    }
    return QMessageBox::NoButton;
}

// Message boxes would block a command-line run: print them and take the
// default answer (or Yes/Ok when the box has none).
QMessageBox::StandardButton answerBox(const KVXMessage::Request &request)
{
    static QString lastQuestion;
    static int sameQuestion = 0;
    const QString question = request.title + QLatin1Char('\n') + request.text;
    sameQuestion = question == lastQuestion ? sameQuestion + 1 : 1;
    lastQuestion = question;
    const char *kind = "Meldung";
    switch (request.icon) {
    case QMessageBox::Warning:
        kind = "Warnung";
        break;
    case QMessageBox::Critical:
        kind = "Fehler";
        break;
    case QMessageBox::Question:
        kind = "Frage";
        break;
    default:
        break;
    }
    KvxTool::error(
        QStringLiteral("[%1] %2: %3").arg(QLatin1String(kind), request.title, request.text));
    if (request.defaultButton == QMessageBox::Retry && sameQuestion > SameQuestionAnswers
        && wayOut(request) != QMessageBox::NoButton) {
        const QMessageBox::StandardButton out = wayOut(request);
        KvxTool::error(QStringLiteral("[Antwort] %1 (die Frage kam %2-mal)")
                           .arg(request.buttonTexts.value(out, QStringLiteral("Abbrechen")))
                           .arg(sameQuestion));
        return out;
    }
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    for (QMessageBox::StandardButton b : { QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Save }) {
        if (request.buttons & b)
            return b;
    }
    return QMessageBox::NoButton;
}
} // namespace

KVXToolCommand::KVXToolCommand(const char *name, const char *usage, const char *help,
                               Function function)
{
    registry().insert(QString::fromUtf8(name),
                      Entry { QString::fromUtf8(usage), QString::fromUtf8(help), function });
}

namespace KvxTool {
void error(const QString &text)
{
    QTextStream(stderr) << text << '\n';
}

void out(const QString &text)
{
    QTextStream(stdout) << text << '\n';
}

KVXMessage::User &user()
{
    static KVXMessage::WindowUser boxes;
    return boxes;
}

bool succeeded(const KVXError &result)
{
    KVXMessage::showError(nullptr, result);
    return result.isOk();
}

namespace {
// The documents whose open brought back a killed run's work, with the file
// that open was of: a window's action may take its document on to another
// file (the master-data export opens the follow-up document).
QHash<const KVXDocument *, QString> &broughtBack()
{
    static QHash<const KVXDocument *, QString> documents;
    return documents;
}

void noteBroughtBack(const KVXDocument &document)
{
    if (document.hasUnsavedChanges())
        broughtBack().insert(&document, document.filepath());
}

// Leaves the document where its open brought back a killed run's work that
// nothing saved since; true when it did, and stderr says where the work is.
bool leftWork(KVXDocument &document)
{
    const auto found = broughtBack().constFind(&document);
    if (found == broughtBack().cend())
        return false;
    const QString openedFile = found.value();
    broughtBack().erase(found);
    if (!document.state_valid() || document.filepath() != openedFile
        || !document.hasUnsavedChanges())
        return false;
    const QString copy = QDir::toNativeSeparators(document.filepath_working_copy());
    const QString file = QDir::toNativeSeparators(document.filepath());
    document.leave();
    error(QStringLiteral("Ungesicherte Arbeit eines abgebrochenen Laufs bleibt in %1; "
                         "das nächste Öffnen von %2 übernimmt sie.")
              .arg(copy, file));
    return true;
}
} // namespace

bool opened(KVXDocument &document, const QString &path)
{
    broughtBack().remove(&document);
    if (!succeeded(document.open(path)))
        return false;
    noteBroughtBack(document);
    return true;
}

bool closed(KVXDocument &document)
{
    return leftWork(document) || succeeded(document.close());
}

bool opened(KVXMainWindow &window, const QString &path)
{
    KVXDocument &document = *window.document();
    broughtBack().remove(&document);
    if (window.openDocument(QFileInfo(path).absoluteFilePath(), true, true)
        != KVXMainWindow::DocumentResult::Done)
        return false;
    noteBroughtBack(document);
    return true;
}

bool closed(KVXMainWindow &window)
{
    return leftWork(*window.document()) || window.closeDocument(false);
}

int usage(const QString &name)
{
    const auto it = registry().constFind(name);
    if (it != registry().cend())
        error(QStringLiteral("usage: kvxtool %1 %2").arg(name, it->usage));
    return 2;
}

// The report whose number (without the draft suffix) is the given text, or
// whose value is the given number when no letter is given.
int findReport(KVXDocument &document, const QString &number)
{
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    const int rows = reports->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        if (document.entryNumberText(row) == number)
            return row;
    }
    bool isNumber = false;
    const int value = number.toInt(&isNumber);
    for (int row = 0; isNumber && row < rows; ++row) {
        if (document.entryNumberValue(row) == value && document.entryNumberLetter(row).isNull())
            return row;
    }
    KvxTool::error(QStringLiteral("Bericht %1 nicht gefunden").arg(number));
    return -1;
}

bool reportIds(KVXDocument &document, const QStringList &numbers, QList<int> &ids)
{
    for (const QString &number : numbers) {
        const int row = findReport(document, number);
        if (row < 0)
            return false;
        ids << document.modelEntryAll()->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
    }
    return true;
}
} // namespace KvxTool

int main(int argc, char *argv[])
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    // Headless unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KVXResources::init();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    KVXFonts::installSubstitutions();
    KVXMessage::setResponder(&answerBox);
    // The program prints in German on a system without a language of its
    // own; every command prints, names dates or numbers alike.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The program's services, so that every save leaves the settings safety
    // copy and the editors reach what they reach in the program.
    KVXServices::install();

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        runHelp({});
        return 2;
    }
    const QString name = args.takeFirst();
    const auto it = registry().constFind(name);
    if (it == registry().cend()) {
        KvxTool::error(
            QStringLiteral("kvxtool: unknown command \"%1\" (see kvxtool help)").arg(name));
        return 2;
    }
    return it->function(args);
}
