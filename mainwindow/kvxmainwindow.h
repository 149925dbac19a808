#ifndef KVXMAINWINDOW_H
#define KVXMAINWINDOW_H

#include <QMainWindow>

#include <functional>

class KVXDocument;

namespace Ui {
class KVXMainWindowClass;
}

// What the program's shell does for the window: the dialogs that act on the
// whole program live above this floor, so the shell installs them here.
// An empty hook leaves its action without effect.
struct KVXShellHooks
{
    std::function<void()> showTip;
    std::function<void()> chooseLanguage;
    std::function<void()> editFileSizeSettings;
    std::function<void()> editPrintoutFonts;
    std::function<void()> checkForUpdates;
    std::function<bool()> hasNetworkConnection;
    // Warns about a document of this size when it passes the stored
    // threshold; true when the user wants the warning no more.
    std::function<bool(qint64 bytes)> warnFileSize;
};

// The program's one main window. It owns the open document and runs the
// document's life cycle: open and close with the save question, the file-size
// warning after an open, and storing its geometry and state when it is closed.
class KVXMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit KVXMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KVXMainWindow() override;

    KVXDocument *document() const { return m_document; }
    void setShellHooks(const KVXShellHooks &hooks) { m_shell = hooks; }

    // 0 opened; 2 nothing opened (cancelled, failed or refused); otherwise the
    // save question's code. A null path asks for the file.
    int openDocument(const QString &path, bool skipRecentList, bool skipSaveQuestion);
    // True when no document is open or it was closed.
    bool closeDocument(bool askToSave);
    // The path the document object holds (kept after a close; empty for a
    // new document never saved).
    QString documentFilePath() const;

    bool hasNetworkConnection() const;

public slots:
    void displayTip();
    void on_actionFileOpen_triggered();
    void on_actionFileExit_triggered();
    void on_actionSettingsLanguage_triggered();
    void on_actionFileSizeWarning_triggered();
    void on_actionSchriftarten_triggered();
    void on_actionHelpHints_triggered();
    void on_actionUpdateTest_triggered();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // 0 saved or nothing to save, 1 not saved (cancelled), 2 failed.
    int saveQuestion();
    void checkFileSize(const QString &path);
    void updateGui();

    // The document object's life cycle as this window uses it.
    bool documentIsOpen() const;
    bool documentIsNew() const;
    bool openDocumentFile(const QString &path);
    // 0 saved, 1 not saved, 2 failed.
    int saveDocumentFile();
    bool closeDocumentFile();
    bool documentWantsFileSizeWarning();
    void markNoFileSizeWarning();

    Ui::KVXMainWindowClass *m_ui;
    KVXDocument *m_document = nullptr;
    KVXShellHooks m_shell;
};

#endif // KVXMAINWINDOW_H
