#ifndef MYPROXYSTYLE_H
#define MYPROXYSTYLE_H

#include <QProxyStyle>

// The platform's default style with small icons (menus, tool buttons) of 22
// pixels, the size the program's icons are drawn for.
class MyProxyStyle : public QProxyStyle
{
    Q_OBJECT

public:
    MyProxyStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

#endif // MYPROXYSTYLE_H
