// The photo album: built for viewing with a layout script as the view's
// layout choice runs it, with the browser replaced by a recorder; and built
// and published through the real upload dialog to an FTP server.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "platform/kvxftp.h"
#include "platform/kvxopener.h"
#include "platform/kvxsecretstore.h"
#include "script/kvxphotoalbumdialog.h"
#include "script/kvxphotoalbumuploaddialog.h"
#include "script/kvxscriptenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSettings>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {
// The viewing layouts by number or by name; -1 for anything else.
int fixedLayout(const QString &text)
{
    static const char *const names[] = { "tab", "column", "comments" };
    for (int layout = 0; layout < 3; ++layout) {
        if (text == QString::number(layout) || text == QLatin1String(names[layout]))
            return layout;
    }
    return -1;
}

void reportScriptErrors(KVXScriptEnv &env, bool &failed)
{
    QObject::connect(&env, &KVXScriptEnv::scriptErrorOccured,
                     [&failed](const QString &file, int line, const QString &message) {
                         failed = true;
                         KvxTool::error(QStringLiteral("Fehler in Datei %1 Zeile %2:\n%3")
                                            .arg(file)
                                            .arg(line)
                                            .arg(message));
                     });
}

// What the opener was handed: a local path as a path, anything else as the
// address it is.
QString shownTarget(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

int runAlbum(const QStringList &args)
{
    if (args.size() < 2 || args.size() > 3)
        return KvxTool::usage(QStringLiteral("album"));
    const int layout = fixedLayout(args.at(1));
    if (layout < 0) {
        KvxTool::error(QStringLiteral("Unbekanntes Layout %1 (0, 1, 2, tab, column oder comments)")
                           .arg(args.at(1)));
        return 2;
    }
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;

    QList<QUrl> handed;
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([&handed](const QUrl &url) {
        handed << url;
        return true;
    });
    bool scriptFailed = false;
    {
        KVXScriptEnv env;
        reportScriptErrors(env, scriptFailed);
        env.runPhotoAlbum(&document, layout);
    }
    KVXOpener::setRecorder(previous);
    // As the album dialog hands the page over: out of the temporary folder,
    // so that it outlives this process.
    for (QUrl &url : handed)
        url = KVXPhotoAlbumDialog::handOver(url);

    bool pageThere = false;
    for (const QUrl &url : handed) {
        KvxTool::out(shownTarget(url));
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            pageThere = true;
    }
    bool copied = true;
    if (args.size() == 3 && pageThere) {
        const QString page = handed.first().toLocalFile();
        QFile::remove(args.at(2));
        copied = QFile::copy(page, args.at(2));
        if (!copied)
            KvxTool::error(
                QStringLiteral("Die Seite konnte nicht nach %1 kopiert werden.").arg(args.at(2)));
    }
    KvxTool::closed(document);

    if (handed.isEmpty())
        KvxTool::error(QStringLiteral("album: keine Seite an den Browser übergeben"));
    else if (!pageThere)
        KvxTool::error(QStringLiteral("album: die übergebene Seite existiert nicht"));
    return pageThere && copied && !scriptFailed ? 0 : 1;
}

KVXToolCommand albumCommand(
    "album", "FILE LAYOUT [COPY]",
    "builds the photo album for viewing with LAYOUT (0|tab, 1|column, 2|comments) and prints "
    "the page handed to the browser (no browser starts); COPY receives a copy of the page",
    &runAlbum);

// The target of an upload, as typed: ftp://USER@HOST[:PORT]/PATH. The
// password never travels in it.
struct UploadTarget
{
    QString host; // "ftp://HOST:PORT", as the dialog's host field takes it
    QString user;
    QString fileName; // PATH without the leading slash
};

bool parseTarget(const QString &text, UploadTarget &target)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.password().isEmpty()) {
        KvxTool::error(QStringLiteral("Das Passwort gehört nicht in die Adresse: es wird von der "
                                      "Standardeingabe gelesen."));
        return false;
    }
    if (!url.isValid() || url.scheme() != QLatin1String("ftp") || url.host().isEmpty()
        || url.userName().isEmpty()) {
        KvxTool::error(QStringLiteral("Ungültige Ziel-Adresse %1 (erwartet: "
                                      "ftp://BENUTZER@HOST:PORT/PFAD)")
                           .arg(url.toString(QUrl::RemovePassword)));
        return false;
    }
    QUrl host;
    host.setScheme(QStringLiteral("ftp"));
    host.setHost(url.host());
    host.setPort(url.port());
    target.host = host.toString();
    target.user = url.userName();
    target.fileName = url.path();
    while (target.fileName.startsWith(QLatin1Char('/')))
        target.fileName.remove(0, 1);
    return true;
}

// The first line of standard input, without its line end.
QString readPassword()
{
    QTextStream in(stdin);
    QString line = in.readLine();
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

template<typename T> T *formField(QDialog &dialog, const char *name)
{
    T *field = dialog.findChild<T *>(QLatin1String(name));
    if (!field)
        KvxTool::error(
            QStringLiteral("album-upload: Feld %1 fehlt im Dialog").arg(QLatin1String(name)));
    return field;
}

// The upload dialog keeps its form under the program's own settings names,
// which are the user's: a group is put back as it was when this goes, so a
// harness run neither changes the user's server and name nor empties an old
// password kept there nor leaves "remember" off for the next real upload.
class KeptSettingsGroup
{
public:
    explicit KeptSettingsGroup(const QString &group)
        : m_group(group)
    {
        QSettings settings;
        settings.beginGroup(m_group);
        for (const QString &key : settings.allKeys())
            m_values.insert(key, settings.value(key));
    }
    ~KeptSettingsGroup()
    {
        QSettings settings;
        settings.remove(m_group);
        settings.beginGroup(m_group);
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    KeptSettingsGroup(const KeptSettingsGroup &) = delete;
    KeptSettingsGroup &operator=(const KeptSettingsGroup &) = delete;

private:
    QString m_group;
    QMap<QString, QVariant> m_values;
};

int runAlbumUpload(const QStringList &args)
{
    if (args.size() != 3)
        return KvxTool::usage(QStringLiteral("album-upload"));
    int layout = fixedLayout(args.at(1));
    QString ownLayout;
    if (layout < 0) {
        const QFileInfo script(args.at(1));
        if (!script.isFile()) {
            KvxTool::error(QStringLiteral("Unbekanntes Layout %1 (0, 1, 2, tab, column, comments "
                                          "oder eine Layout-Datei)")
                               .arg(args.at(1)));
            return 2;
        }
        layout = 3;
        ownLayout = script.absoluteFilePath();
    }
    UploadTarget target;
    if (!parseTarget(args.at(2), target))
        return 2;
    const QString password = readPassword();
    // Checks against hostile servers ask for short bounds; unset, the
    // program's own hold.
    const QStringList bounds = qEnvironmentVariable("KVXTOOL_FTP_BOUNDS").split(QLatin1Char(','));
    if (bounds.size() == 2 && bounds.at(0).toInt() > 0 && bounds.at(1).toInt() > 0)
        KVXFtp::setDefaultTimeouts(bounds.at(0).toInt(), bounds.at(1).toInt());

    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    QList<int> reportIds;
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    const int rows = reports->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row)
        reportIds << reports->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();

    // The harness never reaches into the user's keyring: the dialog forgets
    // an unremembered password there, which would drop one the user keeps
    // for the same host and user.
    const KVXSecretStore::Backend keyring
        = KVXSecretStore::setBackend({ [](const QString &, QString *) { return false; },
                                       [](const QString &, const QString &) { return false; },
                                       [](const QString &) { return false; } });
    bool accepted = false;
    {
        const KeptSettingsGroup userSettings(QStringLiteral("PhotoAlbumUploadDialog"));
        KVXPhotoAlbumUploadDialog dialog(nullptr, &document, reportIds);
        auto *layoutBox = formField<QComboBox>(dialog, "fotoLayout_");
        auto *host = formField<QLineEdit>(dialog, "host_");
        auto *user = formField<QLineEdit>(dialog, "userID_");
        auto *passwordField = formField<QLineEdit>(dialog, "password_");
        auto *fileName = formField<QLineEdit>(dialog, "filename_");
        auto *remember = formField<QCheckBox>(dialog, "rememberPassword_");
        if (!layoutBox || !host || !user || !passwordField || !fileName || !remember) {
            KVXSecretStore::setBackend(keyring);
            KvxTool::closed(document);
            return 1;
        }
        // The own layout comes from the dialog's file dialog, as a user picks it.
        KVXFileDialog::Recorder chooser;
        if (layout == 3)
            chooser.queueAnswer(ownLayout);
        layoutBox->setCurrentIndex(layout);
        dialog.fotoLayoutSelection(layout);
        host->setText(target.host);
        user->setText(target.user);
        passwordField->setText(password);
        fileName->setText(target.fileName);
        remember->setChecked(false);

        // The run ends idle again (failure, refusal) or, after success, with
        // the success dialog, which the dialog opens modally and closes itself
        // after. That dialog is answered here, from a poll of the event loop.
        QEventLoop loop;
        QObject poller;
        bool succeeded = false;
        std::function<void()> poll;
        poll = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *success = qobject_cast<KVXPhotoAlbumUploadSuccessDialog *>(modal)) {
                if (QLabel *message = success->findChild<QLabel *>(QStringLiteral("message")))
                    KvxTool::error(message->text().trimmed());
                if (QLineEdit *address = success->findChild<QLineEdit *>())
                    KvxTool::out(address->text());
                succeeded = true;
                success->reject();
            } else if (!dialog.isUploading()) {
                loop.quit();
                return;
            }
            QTimer::singleShot(20, &poller, poll);
        };
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog.upload_clicked();
        if (dialog.isUploading()) {
            QTimer::singleShot(20, &poller, poll);
            loop.exec();
        }
        accepted = succeeded && dialog.result() == QDialog::Accepted;
    }
    KVXSecretStore::setBackend(keyring);
    KvxTool::closed(document);
    if (!accepted)
        KvxTool::error(QStringLiteral("album-upload: Fotoalbum nicht hochgeladen"));
    return accepted ? 0 : 1;
}

KVXToolCommand albumUploadCommand(
    "album-upload", "FILE LAYOUT ftp://USER@HOST:PORT/PATH",
    "builds the photo album of all reports with LAYOUT (0|tab, 1|column, 2|comments or an own "
    ".js layout) through the upload dialog and puts it on the FTP server at PATH; the password "
    "is read from the first line of standard input; prints the album's web address (the success "
    "dialog's message goes to stderr, as the boxes do). "
    "KVXTOOL_FTP_BOUNDS=IDLE_MS,COMMAND_MS sets the FTP time-outs",
    &runAlbumUpload);
} // namespace
