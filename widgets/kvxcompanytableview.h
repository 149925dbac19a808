#ifndef KVXCOMPANYTABLEVIEW_H
#define KVXCOMPANYTABLEVIEW_H

#include "widgets/kvxtableview.h"

// A view of one of the project's two company lists. The type of the three
// rows every document starts with (ids 1 to 3: owner, site management,
// architect) is fixed, and the lists stay editable whatever report is current.
class KVXCompanyTableView : public KVXTableView
{
    Q_OBJECT

public:
    explicit KVXCompanyTableView(QWidget *parent = nullptr);

    using KVXTableView::edit;

protected:
    void customEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
};

#endif // KVXCOMPANYTABLEVIEW_H
