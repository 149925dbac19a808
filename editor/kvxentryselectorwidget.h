#ifndef KVXENTRYSELECTORWIDGET_H
#define KVXENTRYSELECTORWIDGET_H

#include <QDialog>

namespace Ui {
class KVXEntrySelectorWidgetClass;
}

// Which reports an action covers: all, the finished ones, the drafts, the
// current one or a range of numbers. It only collects the choice; the caller
// turns it into report ids.
class KVXEntrySelectorWidget : public QDialog
{
    Q_OBJECT

public:
    enum Selection {
        None = 0,
        AllEntries = 1,
        LockedEntries = 2,
        DraftEntries = 3,
        CurrentEntry = 4,
        NumberRange = 5
    };

    explicit KVXEntrySelectorWidget(QWidget *parent = nullptr);
    ~KVXEntrySelectorWidget() override;

    void setLabelText(const QString &text);
    // Checks button n (1..5); any other value leaves the choice as it is.
    void setSelection(int n);
    int selection() const;
    void setNumberFrom(int number);
    void setNumberTo(int number);
    // 0 for a text that is no whole number.
    int numberFrom() const;
    int numberTo() const;

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();

private:
    Ui::KVXEntrySelectorWidgetClass *m_ui;
};

#endif // KVXENTRYSELECTORWIDGET_H
