#ifndef KVXDATAWIDGETMAPPER_H
#define KVXDATAWIDGETMAPPER_H

#include <QByteArray>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class KVXSqlTableModel;

// Binds widget properties to the columns of one row of a table model. Unlike
// QDataWidgetMapper it commits a widget the moment it loses the keyboard focus
// (AutoSubmit), so the model always holds what the user typed; storing the
// model is left to its owner. A value chosen in a widget's picker (a date or
// time field's valuePicked()) is committed at once in the same way: the
// picker's button need not take the focus, so no focus change may follow.
// Widgets are held through guards: a widget that is destroyed while mapped
// simply drops out.
//
// A report's free text longer than WholeTextLimit is never read whole: its
// field shows the first TextHeadLength characters, read-only, and is left
// out of every commit, so the stored text stays as it is. Only a field that
// says the user agreed to shorten it (a suggestion text field's
// textShortened()) is committed again, with what it shows. That state
// belongs to the value shown: every value a field is given (of whatever
// report or document, by whichever mapper) sets it anew, and a mapper that
// goes takes it off its fields.
class KVXDataWidgetMapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)
    Q_PROPERTY(SubmitPolicy submitPolicy READ submitPolicy WRITE setSubmitPolicy)

public:
    enum SubmitPolicy { AutoSubmit = 0, ManualSubmit = 1 };
    Q_ENUM(SubmitPolicy)

    explicit KVXDataWidgetMapper(QObject *parent = nullptr);
    ~KVXDataWidgetMapper() override;

    void setModel(KVXSqlTableModel *model);
    KVXSqlTableModel *model() const { return m_model; }

    // A section below 0 (an unknown field name) is not mapped: such a mapping
    // could never transfer a value. Returns whether the mapping was added.
    bool addMapping(QWidget *widget, int section, const QByteArray &propertyName);
    bool addMapping(QWidget *widget, const QString &fieldName, const QByteArray &propertyName);
    void clearMapping();

    int currentRow();
    bool setCurrentRow(int row);

    SubmitPolicy submitPolicy() const { return m_policy; }
    void setSubmitPolicy(SubmitPolicy policy) { m_policy = policy; }

    bool revert();
    bool submit();
    bool toLast();
    bool toNext();
    bool toPrevious();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Whether a widget value and a stored value mean the same; the model keeps
    // times and dates as text and NULL where the widget shows an empty field.
    static bool sameValue(const QVariant &widgetValue, const QVariant &modelValue);

    // Laid out in one paragraph, a text this long still takes a key in
    // under a tenth of a second; the start shown of a longer one leaves room
    // to type once it is shortened to it.
    static constexpr int WholeTextLimit = 200000;
    static constexpr int TextHeadLength = 100000;

signals:
    void currentRowChanged(int row);

protected slots:
    void slot_model_dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slot_widget_valuePicked();
    void slot_widget_textShortened();

private:
    bool isValidRow(int row);
    bool populate(int row, int firstColumn, int lastColumn);
    void clearWidgets();
    bool commit(int row);
    void setValue(QWidget *widget, int row, int column);
    void holdHead(QWidget *widget, int column, const QVariant &head, qint64 length);
    void releaseHead(QWidget *widget, int column);

    KVXSqlTableModel *m_model = nullptr;
    QMap<int, QPointer<QWidget>> m_widgets;
    QMap<int, QByteArray> m_properties;
    // Columns whose widget shows only the start of the stored value.
    QSet<int> m_heads;
    SubmitPolicy m_policy = ManualSubmit;
    int m_currentRow = -1;
};

#endif // KVXDATAWIDGETMAPPER_H
