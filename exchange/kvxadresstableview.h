#ifndef KVXADRESSTABLEVIEW_H
#define KVXADRESSTABLEVIEW_H

#include "widgets/kvxtableview.h"

// A table of the mail dialog's address lists or of one list's entries. The
// lists belong to the project, not to a report, so they stay editable
// whichever report is current, locked or not.
class KVXAdressTableView : public KVXTableView
{
    Q_OBJECT

public:
    explicit KVXAdressTableView(QWidget *parent = nullptr);

protected:
    void customEvent(QEvent *event) override;
};

#endif // KVXADRESSTABLEVIEW_H
