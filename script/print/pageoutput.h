#ifndef PRINT_PAGEOUTPUT_H
#define PRINT_PAGEOUTPUT_H

#include "script/print/page.h"

namespace print {
namespace output {

// One printed page: its own fixed items over an optional page definition.
class PageOutput : public elements::Page
{
public:
    PageOutput(PrintManager &manager, const QString &referencePage);

    QString referencePage() const { return m_referencePage; }

    bool prepare() override;
    int pageCount() override;
    bool renderPage(unsigned index) override;

private:
    QString m_referencePage;
};

} // namespace output
} // namespace print

#endif // PRINT_PAGEOUTPUT_H
