#ifndef KVXSYNCLISTDIALOG_H
#define KVXSYNCLISTDIALOG_H

#include <QDialog>

class KVXMainWindow;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The documents under Dropbox synchronisation; the chosen one opens in the
// main window. Lives beside the window because it opens documents through it.
class KVXSyncListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXSyncListDialog(QWidget *parent = nullptr);

    // Not owned. Without it the list stays empty and nothing opens.
    void setMainWindow(KVXMainWindow *mainWindow);

    QListWidget *fileList() const { return m_list; }

public slots:
    void cancelClicked();
    void openFileClicked();
    void SyncFileDoubleClicked(QListWidgetItem *item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillFileList();
    void openPath(const QString &path);

    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QLabel *m_topLabel = nullptr;
    QLabel *m_bottomLabel = nullptr;
    QListWidget *m_list = nullptr;
    KVXMainWindow *m_mainWindow = nullptr;
};

#endif // KVXSYNCLISTDIALOG_H
