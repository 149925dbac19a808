#ifndef FAKEPRINTBACKEND_H
#define FAKEPRINTBACKEND_H

// A backend with fixed metrics for exact layout arithmetic: every character is
// charWidth wide, a line is as high as the font's size, images have the sizes
// the test gives them. Everything drawn is recorded.

#include "script/print/backendinterface.h"
#include "script/print/color.h"
#include "script/print/fixedimageitem.h"
#include "script/print/fixedlineitem.h"
#include "script/print/fixedtextbanditem.h"
#include "script/print/fixedtextitem.h"
#include "script/print/font.h"
#include "script/print/imageitem.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

#include <QMap>
#include <QSize>
#include <QVector>

struct DrawnItem
{
    QString kind; // "text", "line", "image"
    int left, top, right, bottom;
    QString text;
    QString color;
};

class FakePrintBackend : public print::backend::BackendInterface
{
public:
    static const int charWidth = 100;

    bool beginPrint(print::PrintManager &) override { return true; }
    bool endPrint(print::PrintManager &) override { return true; }
    bool beginPass(print::PrintManager &) override { return true; }
    bool endPass(print::PrintManager &) override { return true; }
    int nativeUnit(print::PrintManager &) override { return print::UNIT_HIMETRIC; }
    bool pageSize(print::PrintManager &, print::helper::Scale &w, print::helper::Scale &h) override
    {
        w = print::helper::Scale(print::UNIT_HIMETRIC, 21000);
        h = print::helper::Scale(print::UNIT_HIMETRIC, 29700);
        return true;
    }
    bool buildFont(print::PrintManager &m, const print::helper::Font &font) override
    {
        fonts.insert(font.name(), m.toUnit(font.size()));
        return true;
    }
    bool fitText(print::PrintManager &m, const QString &font, QStringView text,
                 const print::helper::Scale &width, int &count) override
    {
        if (text.isEmpty()) {
            count = 0;
            return true;
        }
        if (!fonts.contains(font))
            return false;
        const int box = m.toUnit(width);
        // With linear widths nothing longer than one character past the box
        // can fit; cutting there first keeps long texts fast and changes no
        // result of the loop below.
        QStringView view = QStringView(text).left(box >= 0 ? box / charWidth + 1 : -1);
        const int lf = int(view.indexOf(QLatin1Char('\n')));
        QString candidate = (lf >= 0 ? view.left(lf + 1) : view).toString();
        while (candidate.size() >= 2) {
            if (candidate.size() * charWidth <= box)
                break;
            const int space = candidate.lastIndexOf(QLatin1Char(' '));
            if (space >= 0)
                candidate.truncate(space);
            else
                candidate.chop(1);
        }
        count = candidate.size();
        while (count < text.size() && text.at(count) == QLatin1Char(' '))
            ++count;
        return true;
    }
    bool textWidth(print::PrintManager &, const QString &font, const QString &text,
                   print::helper::Scale &width) override
    {
        if (!fonts.contains(font))
            return false;
        width = print::helper::Scale(print::UNIT_HIMETRIC, text.size() * charWidth);
        return true;
    }
    bool lineHeight(print::PrintManager &, const QString &font, print::helper::Scale &h) override
    {
        if (!fonts.contains(font))
            return false;
        h = print::helper::Scale(print::UNIT_HIMETRIC, fonts.value(font));
        return true;
    }
    bool drawText(print::PrintManager &m, const print::output::fixed::FixedTextItem &item) override
    {
        QString content = item.content();
        if (item.useVars())
            m.substituteVariables(content);
        if (!fonts.contains(item.font()) || !m.color(item.color()))
            return false;
        record(m, QStringLiteral("text"), item.position(), content, item.color());
        return true;
    }
    bool drawTextBand(print::PrintManager &m,
                      const print::output::fixed::FixedTextBandItem &item) override
    {
        QStringList texts = item.texts();
        if (item.useVars()) {
            for (QString &text : texts)
                m.substituteVariables(text);
        }
        if (!fonts.contains(item.font()) || !m.color(item.color()))
            return false;
        record(m, QStringLiteral("band"), item.position(), texts.join(QLatin1Char('|')),
               item.color());
        return true;
    }
    bool imageSize(print::PrintManager &, const print::output::common::ImageItem &item,
                   print::helper::Scale &w, print::helper::Scale &h) override
    {
        if (!images.contains(item.path()))
            return false;
        w = print::helper::Scale(print::UNIT_PIXEL, images.value(item.path()).width());
        h = print::helper::Scale(print::UNIT_PIXEL, images.value(item.path()).height());
        return true;
    }
    bool drawImage(print::PrintManager &m,
                   const print::output::fixed::FixedImageItem &item) override
    {
        if (!images.contains(item.path()))
            return false;
        record(m, QStringLiteral("image"), item.position(), item.path(), QString());
        return true;
    }
    bool drawLine(print::PrintManager &m, const print::output::fixed::FixedLineItem &item) override
    {
        if (!m.color(item.color()))
            return false;
        record(m, QStringLiteral("line"), item.position(), QString(), item.color());
        return true;
    }

    void record(print::PrintManager &m, const QString &kind, const print::helper::Position &pos,
                const QString &text, const QString &color)
    {
        print::helper::Position p;
        m.toUnit(pos, p);
        drawn.append({ kind, p.left(), p.top(), p.right(), p.bottom(), text, color });
    }

    QMap<QString, int> fonts;
    QMap<QString, QSize> images;
    QVector<DrawnItem> drawn;
};

class FakePrintAdapter : public print::adapter::PrintAdapter
{
public:
    print::backend::BackendInterface &backend() override { return fake; }
    FakePrintBackend fake;
};

#endif // FAKEPRINTBACKEND_H
