#include "core/kvxfiledialog.h"

#include <QFileInfo>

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
    return responder()(Request { kind, caption, start, filter, options, QString() });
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

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                             const QString &filter, QString *selectedFilter,
                             QFileDialog::Options options)
{
    if (responder())
        return answer(Kind::OpenFileNames, caption, start, filter, options);
    return QFileDialog::getOpenFileNames(parent, caption, start, filter, selectedFilter, options);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options)
{
    if (responder())
        return answer(Kind::SaveFileName, caption, start, filter, options).value(0);
    return QFileDialog::getSaveFileName(parent, caption, start, filter, selectedFilter, options);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, const QString &defaultSuffix,
                        QFileDialog::Options options)
{
    if (responder()) {
        // A scripted answer stands for a name typed into the dialog, which
        // would add the suffix itself.
        QString chosen = responder()(Request { Kind::SaveFileName, caption, start, filter, options,
                                               defaultSuffix })
                             .value(0);
        if (!chosen.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QLatin1Char('.') + defaultSuffix;
        return chosen;
    }
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(options);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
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
