#ifndef KVXTABLEVIEWDIALOG_H
#define KVXTABLEVIEWDIALOG_H

#include <QDialog>
#include <QString>

#include <functional>

class KVXDocument;
class KVXSqlTableModel;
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
    // What the time recording of one workforce row gave back.
    struct TimeRecording
    {
        bool accepted = false;
        int personCount = 0;
        bool hasManHours = false;
        double manHours = 0.0;
        QString personTypes;
    };
    // Runs the time recording of a workforce row modally over the parent. The
    // report editor provides it; without one a click on the hour columns of
    // the big view opens nothing.
    using TimeRecordingRunner
        = std::function<TimeRecording(QWidget *parent, KVXDocument *document, int workforceId,
                                      int entryId, KVXSqlTableModel *timeRecordingModel)>;
    // Returns the previous runner; an empty function removes it.
    static TimeRecordingRunner setTimeRecordingRunner(TimeRecordingRunner runner);

    explicit KVXTableViewDialog(QWidget *parent = nullptr);
    ~KVXTableViewDialog() override;

    KVXTableView *tableView() const;

public slots:
    void on_pushButtonClose_clicked();
    void slot_startTimeRecording(int row, int workforceId, int entryId);

private:
    Ui::KVXTableViewDialogClass *ui;
};

#endif // KVXTABLEVIEWDIALOG_H
