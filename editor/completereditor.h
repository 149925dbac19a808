#ifndef COMPLETEREDITOR_H
#define COMPLETEREDITOR_H

#include <QDialog>
#include <QModelIndex>

class CompleterInfo;
class CompleterModel;

namespace Ui {
class CompleterEditorClass;
}

// Edits every suggestion list of the current language: switch lists on and
// off, edit, add, delete and reorder their texts, or reset everything to the
// built-in lists. Edits stay in memory until OK writes the changed lists; the
// reset alone is written at once.
class CompleterEditor : public QDialog
{
    Q_OBJECT

public:
    explicit CompleterEditor(QWidget *parent = nullptr);
    ~CompleterEditor() override;

    // Has the lists in use brought up to date first, so that what they
    // hold and have not stored yet is shown too; OK does the same after
    // writing, so that they show the edits.
    void loadCompleters();
    bool confirmDiscard();

    CompleterModel *model() const { return m_model; }

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void sl_activateFieldsForTable(const QModelIndex &index);
    void sl_addItem();
    void sl_deleteItem();
    void sl_deleteAllItems();
    void sl_resetToDefaults();
    void sl_toggleAll();
    void sl_updateButtons();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CompleterModel *m_model = nullptr;
    QList<CompleterInfo *> m_infos;
    Ui::CompleterEditorClass *m_ui;
};

#endif // COMPLETEREDITOR_H
