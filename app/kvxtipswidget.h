#ifndef KVXTIPSWIDGET_H
#define KVXTIPSWIDGET_H

#include <QDialog>
#include <QStringList>

namespace Ui {
class KVXTipsWidgetClass;
}

// "Tipps und Tricks": one numbered tip at a time. Every construction (every
// program start) and every "Nächster Tipp" moves the stored index on by one.
class KVXTipsWidget : public QDialog
{
    Q_OBJECT

public:
    explicit KVXTipsWidget(QWidget *parent = nullptr);
    ~KVXTipsWidget() override;

    int lastShownTip() const { return m_lastShownTip; }
    const QStringList &tips() const { return m_tips; }
    QString currentHtml() const;

public slots:
    void on_pushButtonNext_clicked();
    void on_pushButtonClose_clicked();
    void on_checkBoxShowTips_stateChanged(int state);

private:
    void fillTips();
    void showNextTip();

    Ui::KVXTipsWidgetClass *m_ui;
    QStringList m_tips;
    int m_lastShownTip = -1;
};

#endif // KVXTIPSWIDGET_H
