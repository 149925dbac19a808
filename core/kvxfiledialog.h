#ifndef KVXFILEDIALOG_H
#define KVXFILEDIALOG_H

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Every file and folder dialog of the program opens through here, so that a
// test (or kvxtool) can supply the chosen path without a display. Without a
// responder the real QFileDialog is shown. A save dialog never asks itself
// whether to replace a file there already: the program asks that through
// KVXMessage (held and answerable as each of its questions), unless the
// caller's options say DontConfirmOverwrite; a responder's answer stands for
// the dialog and its question.
namespace KVXFileDialog {

enum class Kind { ExistingDirectory, OpenFileName, OpenFileNames, SaveFileName };

// True for a path the dialog leaves out of its list.
using HideRule = std::function<bool(const QString &path)>;

struct Request
{
    Kind kind = Kind::OpenFileName;
    QString caption;
    QString start; // folder or file the dialog starts at
    QString filter;
    QFileDialog::Options options;
    QString defaultSuffix; // added by the save dialog to a name typed without one
    HideRule hides; // empty: every file is listed
};

// Returns the chosen paths; an empty list means cancelled.
using Responder = std::function<QStringList(const Request &)>;

// Installs a responder and returns the previous one; an empty function removes it.
Responder setResponder(Responder responder);

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &start,
                             QFileDialog::Options options);
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options);
// The same, with the files the rule names left out of the list.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QFileDialog::Options options, const HideRule &hides);
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                             const QString &filter, QString *selectedFilter,
                             QFileDialog::Options options);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options);
// The same with a suffix the dialog adds to a name typed without one, before it
// asks whether to replace an existing file.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter, const QString &defaultSuffix,
                        QFileDialog::Options options);

// Records every request and answers with queued choices in turn, then
// cancels. Restores the previous responder when it goes.
class Recorder
{
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    void queueAnswer(const QStringList &paths) { m_queue.append(paths); }
    void queueAnswer(const QString &path) { m_queue.append(QStringList(path)); }
    const QList<Request> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    QList<QStringList> m_queue;
    QList<Request> m_requests;
    Responder m_previous;
};

} // namespace KVXFileDialog

#endif // KVXFILEDIALOG_H
