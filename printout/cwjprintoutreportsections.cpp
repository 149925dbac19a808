// Readers of the later report sections and of the photos. Until they read the
// document they add no rows, so their sections are blank: hidden, or shown
// with their heading only when the project prints empty sections.
#include "printout/cwjprintoutreport.h"

void CWjPrintoutReport::get_acceptance(int, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_incidents(int, CWjTextColumn &) { }

void CWjPrintoutReport::get_measures(int, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_tasks(int, int, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_interventions(int, CWjTextColumn &) { }

void CWjPrintoutReport::get_defects(int, CWjTextColumn &, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_anonymous_defects(int, CWjTextColumn &) { }

void CWjPrintoutReport::get_advantage(int, CWjTextColumn &, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_invalidities(int, CWjTextColumn &, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_concerns(int, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_tests(int, CWjTextColumn &) { }

bool CWjPrintoutReport::get_printStatus4TelephoneNotice(int)
{
    return false;
}

void CWjPrintoutReport::get_telephone_notice(int, CWjTextColumn &, CWjTextColumn &, CWjTextColumn &)
{
}

bool CWjPrintoutReport::get_printStatus4Notice(int)
{
    return false;
}

void CWjPrintoutReport::get_notice(int, CWjTextColumn &) { }

void CWjPrintoutReport::get_materials(int, CWjTextColumn &) { }

void CWjPrintoutReport::get_sample(int, CWjTextColumn &) { }

void CWjPrintoutReport::get_documents(int, CWjTextColumn &, CWjTextColumn &, CWjTextColumn &) { }

void CWjPrintoutReport::get_equipment(int, CWjTextColumn &, CWjTextColumn &, CWjTextColumn &, int &,
                                      int &)
{
}

void CWjPrintoutReport::get_photo_idents(int, QMap<int, QList<CWjPhotoIdent>> &)
{
    photo_ids1.clear();
    photo_ids2.clear();
    photo_ids3.clear();
    photo_ids4.clear();
    photo_ids5.clear();
}
