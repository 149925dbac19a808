#ifndef KVXPRINTTEXTSEDITOR_H
#define KVXPRINTTEXTSEDITOR_H

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class KVXPrintTextModel;
class QTableView;

namespace Ui {
class KVXPrintTextsEditorClass;
}

// "Drucktexte ändern": the user's wording of the print texts, edited in place.
// Only OK keeps the changes (and stores them); every other way out puts the
// texts back as they were when the dialog opened.
class KVXPrintTextsEditor : public QDialog
{
    Q_OBJECT

public:
    explicit KVXPrintTextsEditor(QWidget *parent = nullptr);
    ~KVXPrintTextsEditor() override;

    // True when there is nothing to lose or the user agreed to lose it.
    bool confirmDiscard();
    QTableView *tableView() const;

    void done(int result) override;

private slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void on_pb_factoryDefaults_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::KVXPrintTextsEditorClass *m_ui;
    KVXPrintTextModel *model;
    QList<QPair<QString, QString>> m_openedWith;
};

#endif // KVXPRINTTEXTSEDITOR_H
