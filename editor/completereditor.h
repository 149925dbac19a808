#ifndef COMPLETEREDITOR_H
#define COMPLETEREDITOR_H

#include <QDialog>
#include <QModelIndex>

#include <functional>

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

    // The program's services install what brings the stored records of the lists in
    // use up to date; the dialog runs it before it reads the lists and after
    // OK has written them. Without it the dialog works on the stored lists.
    using CompletersUpdater = std::function<void()>;
    static void setCompletersUpdater(CompletersUpdater updater);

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

private:
    static void updateCompletersInUse();

    CompleterModel *m_model = nullptr;
    QList<CompleterInfo *> m_infos;
    Ui::CompleterEditorClass *m_ui;
};

#endif // COMPLETEREDITOR_H
