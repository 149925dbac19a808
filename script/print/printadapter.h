#ifndef PRINT_PRINTADAPTER_H
#define PRINT_PRINTADAPTER_H

namespace print {
namespace backend {
class BackendInterface;
}
namespace adapter {

// The one way from the manager to its backend. Callers ask for the backend
// anew for every operation, so the paint device may change between pages.
class PrintAdapter
{
public:
    virtual backend::BackendInterface &backend() = 0;

protected:
    ~PrintAdapter() = default;
};

} // namespace adapter
} // namespace print

#endif // PRINT_PRINTADAPTER_H
