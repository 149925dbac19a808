// A cell editor's dialog hands its answer back only while the editor lives.
#include "core/kvxdialogedits.h"
#include "widgets/kvxeditordialogscope.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

class TstEditorDialogScope : public QObject
{
    Q_OBJECT

private slots:
    void answerOnlyWhileTheEditorLives_data();
    void answerOnlyWhileTheEditorLives();
    void nestedDialogsHoldTheEditorUntilTheLast();
    void endKeepsTheCellUnderTheDialog_data();
    void endKeepsTheCellUnderTheDialog();
};

namespace {

enum class Going { Stays, DeletedUnderTheDialog, DeletedLaterByItsEvents, ParentWindowGoes };

} // namespace
Q_DECLARE_METATYPE(Going)

void TstEditorDialogScope::answerOnlyWhileTheEditorLives_data()
{
    QTest::addColumn<Going>("going");
    QTest::addColumn<bool>("byShow");
    QTest::addColumn<bool>("answered");
    for (const bool byShow : { false, true }) {
        const char *runner = byShow ? "show" : "ask";
        QTest::addRow("%s, editor stays", runner) << Going::Stays << byShow << true;
        QTest::addRow("%s, editor deleted under the dialog", runner)
            << Going::DeletedUnderTheDialog << byShow << false;
        QTest::addRow("%s, editor's deletion run by the dialog's events", runner)
            << Going::DeletedLaterByItsEvents << byShow << false;
        QTest::addRow("%s, window closed with the editor", runner)
            << Going::ParentWindowGoes << byShow << false;
    }
}

// A real modal dialog runs its own event loop, where the table may end the
// edit; the code after it must then find nothing to go on.
void TstEditorDialogScope::answerOnlyWhileTheEditorLives()
{
    QFETCH(Going, going);
    QFETCH(bool, byShow);
    QFETCH(bool, answered);
    auto window = std::make_unique<QWidget>();
    QPointer<QLineEdit> editor = new QLineEdit(window.get());
    window->show();

    bool heldUnderTheDialog = false;
    const auto dialog = [&] {
        QDialog box;
        QTimer::singleShot(0, &box, [&] {
            heldUnderTheDialog = KVXEditorDialogScope::isHeld(editor);
            switch (going) {
            case Going::Stays:
                break;
            case Going::DeletedUnderTheDialog:
                delete editor;
                break;
            case Going::DeletedLaterByItsEvents:
                editor->deleteLater();
                break;
            case Going::ParentWindowGoes:
                window.reset();
                break;
            }
            QTimer::singleShot(0, &box, &QDialog::accept);
        });
        return box.exec() == QDialog::Accepted ? 42 : 0;
    };
    bool gotAnswer = false;
    if (byShow) {
        gotAnswer = KVXEditorDialogScope::show(editor, dialog);
    } else {
        const std::optional<int> answer = KVXEditorDialogScope::ask(editor, dialog);
        gotAnswer = answer.has_value();
        if (answer)
            QCOMPARE(*answer, 42);
    }
    QVERIFY(heldUnderTheDialog);
    QCOMPARE(gotAnswer, answered);
    QCOMPARE(editor.isNull(), !answered);
    if (editor)
        QVERIFY(!KVXEditorDialogScope::isHeld(editor));
}

// A box brought up from a menu's entry: the editor stays held until the last
// window is gone, and is free once it is.
void TstEditorDialogScope::nestedDialogsHoldTheEditorUntilTheLast()
{
    QWidget window;
    auto *editor = new QLineEdit(&window);
    auto *inner = new QLineEdit(editor);
    bool heldAfterInner = false;
    const std::optional<bool> outer = KVXEditorDialogScope::ask(editor, [&] {
        const bool innerLives
            = KVXEditorDialogScope::show(inner, [] {}) && KVXEditorDialogScope::isHeld(inner);
        heldAfterInner = KVXEditorDialogScope::isHeld(editor);
        return innerLives;
    });
    QVERIFY(outer.has_value());
    QVERIFY(*outer);
    QVERIFY(heldAfterInner);
    QVERIFY(!KVXEditorDialogScope::isHeld(editor));
    QVERIFY(!KVXEditorDialogScope::isHeld(inner));
}

// The program ends while a cell's editor waits under its dialog: the end
// finds the dialog open and puts what the editor holds into the cell, as the
// table would have once the dialog was answered; an editor still holding the
// cell's value leaves it untouched. Once the dialog went, nothing is left
// open.
void TstEditorDialogScope::endKeepsTheCellUnderTheDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("fromInside"); // the dialog is a field's inside the editor
    QTest::newRow("text typed before the box") << QStringLiteral("Nieselregen") << true << false;
    QTest::newRow("the cell's own value") << QStringLiteral("alt") << false << false;
    QTest::newRow("a box of a field inside the editor")
        << QStringLiteral("Nieselregen") << true << true;
}

void TstEditorDialogScope::endKeepsTheCellUnderTheDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    QFETCH(bool, fromInside);
    QStandardItemModel model(2, 2);
    model.setData(model.index(1, 1), QStringLiteral("alt"));
    QTableView view;
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex cell = model.index(1, 1);
    view.setCurrentIndex(cell);
    view.edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(cell));
    if (!editor)
        editor = view.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(typed);

    bool keptAny = !changed;
    int openWhileUp = 0;
    QWidget *asking = fromInside ? new QWidget(editor) : editor;
    QVERIFY(KVXEditorDialogScope::show(asking, [&] {
        openWhileUp = KVXDialogEdits::open().size();
        keptAny = KVXDialogEdits::keepAll();
    }));
    QCOMPARE(openWhileUp, 1);
    QCOMPARE(keptAny, changed);
    QCOMPARE(model.data(cell).toString(), typed);
    QCOMPARE(KVXDialogEdits::open().size(), 0);
}

QTEST_MAIN(TstEditorDialogScope)
#include "tst_editordialogscope.moc"
