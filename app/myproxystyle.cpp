#include "app/myproxystyle.h"

MyProxyStyle::MyProxyStyle()
    : QProxyStyle()
{
}

int MyProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                              const QWidget *widget) const
{
    if (metric == QStyle::PM_SmallIconSize)
        return 22;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
