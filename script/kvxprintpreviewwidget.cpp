#include "script/kvxprintpreviewwidget.h"

#include "script/kvxprintpreviewa4pagewidget.h"
#include "ui_kvxprintpreviewwidget.h"

KVXPrintPreviewWidget::KVXPrintPreviewWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::KVXPrintPreviewWidgetClass)
{
    ui->setupUi(this);
    m_pageWidget = new KVXPrintPreviewA4PageWidget;
    ui->scrollArea->setWidget(m_pageWidget);
}

KVXPrintPreviewWidget::~KVXPrintPreviewWidget()
{
    delete ui;
}

void KVXPrintPreviewWidget::setPageFiles(const QStringList &files)
{
    m_current = -1;
    m_files = files;
    m_pageWidget->setPicture(QString());
    showPage(0);
}

void KVXPrintPreviewWidget::showPage(int index)
{
    if (index < 0 || index >= m_files.size())
        return;
    m_current = index;
    m_pageWidget->setPicture(m_files.at(index));
    ui->labelPage->setText(tr("<b>Seite %1/%2</b>").arg(index + 1).arg(m_files.size()));
}

void KVXPrintPreviewWidget::on_pushButtonPrev_clicked()
{
    if (m_current > 0)
        showPage(m_current - 1);
}

void KVXPrintPreviewWidget::on_pushButtonNext_clicked()
{
    if (m_current < m_files.size() - 1)
        showPage(m_current + 1);
}
