#ifndef KVXLANGUAGEWIDGET_H
#define KVXLANGUAGEWIDGET_H

#include <QDialog>

#include <functional>

class QRadioButton;

namespace Ui {
class KVXLanguageWidgetClass;
}

// "Sprachauswahl": stores the interface language code under "language". A
// changed code applies at the next start, so OK offers to restart at once: the
// document's path goes to "file/reopenFilename", the document is closed (with
// the save question) and the event loop ends with 1000, on which main() starts
// the program again. The dialog knows no window: it asks through the two
// callbacks its owner sets.
class KVXLanguageWidget : public QDialog
{
    Q_OBJECT

public:
    // The event-loop result that asks main() for a restart.
    static constexpr int RestartCode = 1000;

    explicit KVXLanguageWidget(QWidget *parent = nullptr);
    ~KVXLanguageWidget() override;

    // The open document's path (empty: none), and the close before a
    // restart, true when the document is closed.
    void setDocumentPath(std::function<QString()> documentPath)
    {
        m_documentPath = std::move(documentPath);
    }
    void setCloseDocument(std::function<bool()> closeDocument)
    {
        m_closeDocument = std::move(closeDocument);
    }

    // The code of the selected radio button, -1 when none is selected.
    int selectedCode() const;
    // Selects the button of a code; false when the dialog offers no such code.
    bool selectCode(int code);

public slots:
    void actionLoad();
    void actionSave();
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();

private:
    QList<QPair<QRadioButton *, int>> buttonCodes() const;
    bool askForRestart();

    Ui::KVXLanguageWidgetClass *m_ui;
    int m_loadedCode = 0;
    // -1 until the first save.
    int m_savedCode = -1;
    // Why the last save did not reach the settings file; empty when it did.
    QString m_storeProblem;
    std::function<QString()> m_documentPath;
    std::function<bool()> m_closeDocument;
};

#endif // KVXLANGUAGEWIDGET_H
