#ifndef PRINT_PRINTQTADAPTER_H
#define PRINT_PRINTQTADAPTER_H

#include "script/print/printadapter.h"
#include "script/print/printqtbackend.h"

class QPaintDevice;

namespace print {
namespace adapter {

// Owns the Qt backend and lets a print run move it from one paint device to
// the next between pages (one QPicture per preview page).
class PrintQTAdapter : public PrintAdapter
{
public:
    explicit PrintQTAdapter(QPaintDevice *device)
        : m_backend(device)
    {
    }
    virtual ~PrintQTAdapter() = default;

    backend::BackendInterface &backend() override { return m_backend; }
    void setDevice(QPaintDevice *device) { m_backend.setDevice(device); }
    void setLookingAhead(bool on) { m_backend.setLookingAhead(on); }
    bool isActive() const { return m_backend.isActive(); }

private:
    backend::PrintQTBackend m_backend;
};

} // namespace adapter
} // namespace print

#endif // PRINT_PRINTQTADAPTER_H
