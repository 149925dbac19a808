#include "core/kvxfiledialog.h"

#include "core/kvxmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace KVXFileDialog {

namespace {

Responder &responder()
{
    static Responder r;
    return r;
}

QStringList answer(Kind kind, const QString &caption, const QString &start, const QString &filter,
                   QFileDialog::Options options)
{
    return responder()(Request { kind, caption, start, filter, options, QString(), HideRule() });
}

} // namespace

Responder setResponder(Responder r)
{
    Responder previous = responder();
    responder() = std::move(r);
    return previous;
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &start,
                             QFileDialog::Options options)
{
    if (responder())
        return answer(Kind::ExistingDirectory, caption, start, QString(), options).value(0);
    return QFileDialog::getExistingDirectory(parent, caption, start, options);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options)
{
    if (responder())
        return answer(Kind::OpenFileName, caption, start, filter, options).value(0);
    return QFileDialog::getOpenFileName(parent, caption, start, filter, selectedFilter, options);
}

namespace {
// The dialog's own list without the names a rule hides; folders always show,
// so the user can still go anywhere.
class HidingProxy : public QSortFilterProxyModel
{
public:
    HidingProxy(HideRule hides, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_hides(std::move(hides))
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || !m_hides(files->filePath(index));
    }

private:
    HideRule m_hides;
};
} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QFileDialog::Options options, const HideRule &hides)
{
    if (responder())
        return responder()(Request { Kind::OpenFileName, caption, start, filter, options, QString(),
                                     hides })
            .value(0);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Only the dialog of our own toolkit takes a filter of its list.
    dialog.setOptions(options
                      | (hides ? QFileDialog::DontUseNativeDialog : QFileDialog::Options()));
    if (hides)
        dialog.setProxyModel(new HidingProxy(hides, &dialog));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                             const QString &filter, QString *selectedFilter,
                             QFileDialog::Options options)
{
    if (responder())
        return answer(Kind::OpenFileNames, caption, start, filter, options);
    return QFileDialog::getOpenFileNames(parent, caption, start, filter, selectedFilter, options);
}

namespace {
// Whether a name chosen in the save dialog may be written: a file there
// already is replaced only where the user says so. The program asks this
// itself rather than leave it to the dialog: its box holds the keys typed
// on after the name (a Return meant for the name would replace the file
// unseen), as every question of the program does, and a test answers it.
bool replaceAllowed(QWidget *parent, const QString &caption, const QString &chosen,
                    QFileDialog::Options options)
{
    const QFileInfo file(chosen);
    if ((options & QFileDialog::DontConfirmOverwrite) || (!file.exists() && !file.isSymLink()))
        return true;
    KVXMessage::Request request;
    request.icon = QMessageBox::Question;
    request.title = caption.isEmpty()
        ? QCoreApplication::translate("KVXFileDialog", "Speichern unter")
        : caption;
    request.text = QCoreApplication::translate(
                       "KVXFileDialog", "„%1“ gibt es schon.\nMöchten Sie die Datei ersetzen?")
                       .arg(QDir::toNativeSeparators(chosen));
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    return KVXMessage::show(parent, request) == QMessageBox::Yes;
}

// Runs a save dialog until the user chose a name that may be written, or
// cancelled: a "Nein" to the replace question goes back to the dialog at
// that name, as the dialog's own question did.
QString chooseToSave(QWidget *parent, const QString &caption, const QString &start,
                     QFileDialog::Options options,
                     const std::function<QString(const QString &, QFileDialog::Options)> &dialog)
{
    QString at = start;
    for (;;) {
        const QString chosen = dialog(at, options | QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty() || replaceAllowed(parent, caption, chosen, options))
            return chosen;
        at = chosen;
    }
}
} // namespace

// A responder stands for the whole dialog, its question included: a test
// that answers with an existing file has chosen to replace it.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options)
{
    if (responder())
        return answer(Kind::SaveFileName, caption, start, filter, options).value(0);
    return chooseToSave(
        parent, caption, start, options, [&](const QString &at, QFileDialog::Options shown) {
            return QFileDialog::getSaveFileName(parent, caption, at, filter, selectedFilter, shown);
        });
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, const QString &defaultSuffix,
                        QFileDialog::Options options)
{
    if (responder()) {
        // A scripted answer stands for a name typed into the dialog, which
        // would add the suffix itself.
        QString chosen = responder()(Request { Kind::SaveFileName, caption, start, filter, options,
                                               defaultSuffix, HideRule() })
                             .value(0);
        if (!chosen.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QLatin1Char('.') + defaultSuffix;
        return chosen;
    }
    return chooseToSave(parent, caption, start, options,
                        [&](const QString &at, QFileDialog::Options shown) {
                            QFileDialog dialog(parent, caption, at, filter);
                            dialog.setAcceptMode(QFileDialog::AcceptSave);
                            dialog.setFileMode(QFileDialog::AnyFile);
                            dialog.setOptions(shown);
                            dialog.setDefaultSuffix(defaultSuffix);
                            if (dialog.exec() != QDialog::Accepted)
                                return QString();
                            return dialog.selectedFiles().value(0);
                        });
}

Recorder::Recorder()
{
    m_previous = setResponder([this](const Request &request) {
        m_requests.append(request);
        return m_queue.isEmpty() ? QStringList() : m_queue.takeFirst();
    });
}

Recorder::~Recorder()
{
    setResponder(m_previous);
}

} // namespace KVXFileDialog
