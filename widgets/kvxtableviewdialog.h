#ifndef KVXTABLEVIEWDIALOG_H
#define KVXTABLEVIEWDIALOG_H

#include <QDialog>

class KVXTableView;

namespace Ui {
class KVXTableViewDialogClass;
}

// A table shown maximised for work that is cramped in the editor. The big
// view shares the small view's model and selection (KVXTableView sets it up),
// so everything done here is done in the report. Lives only while it runs
// modally.
class KVXTableViewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXTableViewDialog(QWidget *parent = nullptr);
    ~KVXTableViewDialog() override;

    KVXTableView *tableView() const;

    // The cell being edited commits, and a name typed into a picker is
    // offered in its row while the table is still up, however the dialog
    // ends ("Schließen", the window's close, Escape).
    void done(int result) override;
    // Open for the program's end to keep what its cells hold.
    int exec() override;

public slots:
    void on_pushButtonClose_clicked();
    void slot_startTimeRecording(int row, int workforceId, int entryId);

private:
    Ui::KVXTableViewDialogClass *ui;
};

#endif // KVXTABLEVIEWDIALOG_H
