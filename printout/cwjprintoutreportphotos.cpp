// The photo pages at the end of a daily report: which photos share a page,
// where their pictures and captions go, and the readers that list and load
// the photos.
//
// Pages are planned from the orientations stored with the pictures, so both
// passes break at the same places; the pictures themselves are loaded only in
// the painting pass. Stored pictures may come from other PCs or the mobile
// device: their size is read from the header before anything is decoded, and
// one that is too large or no picture at all leaves its place empty.
#include "printout/cwjprintoutreport.h"

#include "core/companyoutputformat.h"
#include "core/kvximagelimit.h"
#include "core/kvxmessage.h"
#include "core/wjhelpers.h"
#include "printout/cwjreaderror.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

// The print text of the first caption line of each photo category.
int categoryTextIndex(int category)
{
    // An unknown category gives -1, which get_photo takes as "no caption text": the picture is
    // still loaded, but its caption stays empty.
    switch (category) {
    case 1:
        return 34;
    case 2:
        return 35;
    case 3:
        return 36;
    case 4:
        return 72;
    case 5:
        return 73;
    default:
        return -1;
    }
}

// Must agree with the number of photos plan_photo_pages puts under each layout, since photo_places
// compares the two before it places anything. An unknown layout counts as 0.
int photosOnPage(int layout)
{
    switch (layout) {
    case PhotoL:
    case PhotoP:
        return 1;
    case PhotoLL:
    case PhotoLP:
    case PhotoPP:
    case PhotoPL:
        return 2;
    case PhotoLLL:
    case PhotoLPP:
    case PhotoPPP:
    case PhotoPPL:
        return 3;
    case PhotoPPPP:
        return 4;
    default:
        return 0;
    }
}

// Goes by the size stored with the picture, so planning needs no decoding. Squares count as
// landscape, and so does a photo whose stored width and height are both 0.
bool isLandscape(const CWjPhotoIdent &photo)
{
    return photo.width >= photo.height;
}

// The picture's size fitted into w x h; nothing for a missing picture.
QSize fitted(const QSize &picture, int w, int h)
{
    // A default QSize is -1 x -1 and so counts as empty too; paint_photo_page passes one for a
    // picture that did not load.
    if (picture.isEmpty() || w <= 0 || h <= 0)
        return QSize(0, 0);
    // Small pictures are enlarged as well. 4000 x 3000 fitted into 700 x 500 gives 666 x 500. A
    // very flat panorama can round down to a height of 0, which would count as empty and not be
    // drawn, so each side is raised to at least 1.
    return picture.scaled(w, h, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
} // namespace

// ---------------------------------------------------------------- readers

void CWjPrintoutReport::get_photo_idents(int entryId, QMap<int, QList<CWjPhotoIdent>> &photos)
{
    // The member lists are emptied before the read, so after a failed read photo_count does not
    // answer with the numbers of an earlier entry. The array is indexed by category - 1.
    QList<int> *const ids[] = { &photo_ids1, &photo_ids2, &photo_ids3, &photo_ids4, &photo_ids5 };
    for (QList<int> *list : ids)
        list->clear();
    QList<CWjPhotoIdent> found[5];

    // When the read fails the caller's map is left as it was.
    KVXPrintRows rows;
    if (showReadError(KVXPrintoutReader::photoIdents(entryId, rows)))
        return;
    for (const KVXPrintRow &row : qAsConst(rows)) {
        CWjPhotoIdent photo;
        photo.id = row.value(QStringLiteral("id")).toInt();
        photo.type = row.value(QStringLiteral("type")).toInt();
        photo.width = row.value(QStringLiteral("image_width")).toInt();
        photo.height = row.value(QStringLiteral("image_height")).toInt();
        // Keeps the index below within the five lists. A missing type reads as 0 and is skipped
        // here too.
        if (photo.type < 1 || photo.type > 5)
            continue;
        ids[photo.type - 1]->append(photo.id);
        found[photo.type - 1] << photo;
    }
    // Categories without photos get no key, so whoever walks the map meets no empty list.
    for (int category = 1; category <= 5; ++category) {
        if (!found[category - 1].isEmpty())
            photos.insert(category, found[category - 1]);
    }
}

// Counts the photos that share this photo's category, for the caption's first line. It relies on
// the lists filled by get_photo_idents, which has to run first; an id found in none of them gives
// 0.
int CWjPrintoutReport::photo_count(int photoId) const
{
    for (const QList<int> *list :
         { &photo_ids1, &photo_ids2, &photo_ids3, &photo_ids4, &photo_ids5 }) {
        if (list->contains(photoId))
            return list->size();
    }
    return 0;
}

bool CWjPrintoutReport::load_photo(const QByteArray &bytes, const QString &label, QImage &image)
{
    image = QImage();
    // QBuffer wants a pointer to a non-const array, hence the local copy, which shares its bytes
    // with the original. It is declared before the buffer because it must outlive it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header names the size; decoding would allocate whatever it claims.
    const QSize size = reader.size();
    if (KVXImageLimit::exceeds(size)) {
        KVXMessage::warning(nullptr, tr("Warnung"),
                            tr("Das Foto \"%1\" ist mit %2 x %3 Pixeln zu groß und wird nicht "
                               "gedruckt. Gedruckt werden Fotos bis 100 Megapixel.")
                                .arg(label)
                                .arg(size.width())
                                .arg(size.height()));
        return false;
    }
    // Empty data means that no picture is stored; it gets the same warning as bytes that cannot be
    // decoded.
    if (data.isEmpty() || !reader.read(&image)) {
        // On failure the image is null again, because paint_photo_page looks at isNull() and not
        // at the return value.
        image = QImage();
        KVXMessage::warning(
            nullptr, tr("Warnung"),
            tr("Das Foto \"%1\" ist kein lesbares Bild und wird nicht gedruckt.").arg(label));
        return false;
    }
    return true;
}

// Loads one photo and appends its caption cells to the block given. The result says whether there
// is a picture; a photo of unknown category can return true with no caption.
bool CWjPrintoutReport::get_photo(int photoId, QImage &image, CWjTextBlock &caption)
{
    image = QImage();
    bool loaded = false;
    // Run once for each row read. load_photo resets the image every time, so with several rows the
    // last one decides both image and result.
    auto take = [&](const KVXPrintRow &row, bool hasCompany) {
        const int pos = row.value(QStringLiteral("pos")).toInt();
        const int type = row.value(QStringLiteral("type")).toInt();
        const int index = categoryTextIndex(type);
        // Position and category count go in together: the third photo of seven puts 3 and 7 into
        // the text's two placeholders.
        const QString first = index < 0
            ? QString()
            : print_text(index).arg(QString::number(pos), QString::number(photo_count(photoId)));
        // The caption's first line also names the photo in warnings; without a category text its
        // position has to do.
        loaded = load_photo(row.value(QStringLiteral("image")).toByteArray(),
                            index < 0 ? tr("Position %1").arg(pos) : first, image);
        // A picture that did not load gets no caption either, so its whole place on the page stays
        // empty.
        if (!loaded || index < 0)
            return;
        // The cells are printed in the order they are appended: category line, caption, date, then
        // the company if there is one, then the comment.
        caption << CWjTextCell(first) << CWjTextCell(row.text(QStringLiteral("caption")))
                << CWjTextCell(
                       print_text(37).arg(long_date_text(row.text(QStringLiteral("date")))));
        if (hasCompany)
            caption << CWjTextCell(companyOutputFormat1ForFields(row.companyFields(), true));
        caption << CWjTextCell(row.text(QStringLiteral("comment")));
    };

    KVXPrintRows rows;
    // The result is not needed here: without rows the loop does nothing and the photo counts as
    // not loaded.
    showReadError(KVXPrintoutReader::photoRows(photoId, rows));
    for (const KVXPrintRow &row : qAsConst(rows))
        take(row, row.hasCompany());
    return loaded;
}

// ---------------------------------------------------------------- planning

QList<KVXPhotoPage> CWjPrintoutReport::plan_photo_pages(const QList<CWjPhotoIdent> &photos)
{
    // Fills each page greedily in the given order and never reorders photos. Landscape, landscape,
    // portrait gives a PhotoLL page, and the portrait starts the next one, because no layout has a
    // portrait after two landscapes.
    QList<KVXPhotoPage> pages;
    int i = 0;
    while (i < photos.size()) {
        KVXPhotoPage page;
        // Layout and photo list change together, so the layout on the page matches the photos
        // taken so far. Each call moves i on by one.
        auto take = [&](int layout) {
            page.layout = layout;
            page.photos << photos.at(i++);
        };
        // Reads photos.at(i), so i has to be checked against the size before each call.
        auto nextIsLandscape = [&]() { return isLandscape(photos.at(i)); };

        // One photo is taken in every round whatever its shape, which is what makes the outer loop
        // end.
        take(nextIsLandscape() ? PhotoL : PhotoP);
        bool open = true;
        if (i < photos.size()) {
            const bool landscape = nextIsLandscape();
            if (page.layout == PhotoL) {
                take(landscape ? PhotoLL : PhotoLP);
            } else {
                take(landscape ? PhotoPL : PhotoPP);
                // A portrait followed by a landscape is complete with two photos; the other pairs
                // may still grow.
                open = !landscape;
            }
        }
        if (open && i < photos.size()) {
            const bool landscape = nextIsLandscape();
            switch (page.layout) {
            case PhotoLL:
                // A third photo joins two landscapes if it is a landscape, and a landscape with a
                // portrait if it is a portrait. Otherwise it stays at i for the next page.
                if (landscape)
                    take(PhotoLLL);
                open = false;
                break;
            case PhotoLP:
                if (!landscape)
                    take(PhotoLPP);
                open = false;
                break;
            case PhotoPP:
                take(landscape ? PhotoPPL : PhotoPPP);
                // Three portraits leave the fourth place of the grid free, while a landscape below
                // two portraits fills the page.
                open = !landscape;
                break;
            default:
                break;
            }
        }
        // The fourth place takes a portrait only: three portraits and a landscape give a PhotoPPP
        // page, and the landscape opens the next.
        if (open && page.layout == PhotoPPP && i < photos.size() && !nextIsLandscape())
            take(PhotoPPPP);
        pages << page;
    }
    return pages;
}

// ---------------------------------------------------------------- pages

QImage CWjPrintoutReport::scaled_image(const QImage &image, int w, int h)
{
    return image.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Does the same as print_portrait_photo_page: the layout alone decides the arrangement.
void CWjPrintoutReport::print_photo_page(QPainter *painter, int layout,
                                         const QList<CWjPhotoIdent> &photos)
{
    paint_photo_page(painter, layout, photos);
}

void CWjPrintoutReport::print_portrait_photo_page(QPainter *painter, int layout,
                                                  const QList<CWjPhotoIdent> &photos)
{
    paint_photo_page(painter, layout, photos);
}

// Works in three steps: load all photos of the page, compute their places together, then draw. The
// places depend on each other's sizes, so no photo can be drawn before all are loaded.
void CWjPrintoutReport::paint_photo_page(QPainter *painter, int layout,
                                         const QList<CWjPhotoIdent> &photos)
{
    QList<QImage> images;
    QList<QSize> sizes;
    QStringList captions;
    for (const CWjPhotoIdent &photo : photos) {
        QImage image;
        CWjTextBlock caption;
        // The result is ignored on purpose of alignment: a failed photo still adds a null image,
        // an invalid size and its caption, so the three lists keep the same index as the photos.
        get_photo(photo.id, image, caption);
        images << image;
        sizes << (image.isNull() ? QSize() : image.size());
        captions << join_cells(caption);
    }
    // Has to come before photo_places, which measures the captions with the painter's current
    // font.
    painter->setFont(small_font);
    const QVector<KVXPhotoPlace> places = photo_places(painter, layout, sizes, captions);
    for (int i = 0; i < places.size(); ++i) {
        clip_to_page(painter);
        const QRect &picture = places.at(i).picture;
        if (!images.at(i).isNull() && !picture.isEmpty())
            painter->drawImage(picture,
                               scaled_image(images.at(i), picture.width(), picture.height()));
        print_text_box(painter, places.at(i).caption, captions.at(i));
    }
    // Keeps the places of each page painted, in painting order.
    m_photoPages << places;
}

// Pure geometry: the painter serves to measure text and nothing is drawn. Pictures are sized
// first, then captions, then both are moved into place, since many positions depend on the sizes
// of several items.
QVector<KVXPhotoPlace> CWjPrintoutReport::photo_places(QPainter *painter, int layout,
                                                       const QList<QSize> &pictures,
                                                       const QStringList &captions)
{
    const int x0 = left_margin;
    const int W = usable_width;
    const int T = body_top + photo_head_height;
    const int H = body_height - photo_head_height;
    const int bottom = body_bottom;
    const int hc = half_char_width;
    const int cw = char_width;
    const int lh = line_height;
    const int hlh = half_line_height;
    // Leaves about 30 percent of the width for a caption beside the picture. With W 1010 and hc 10
    // a landscape gets at most 700, and at full width its caption gets 300.
    const int wideLandscape = int((W - hc) * 0.7);

    // Sized before the check, so that even a mismatch returns one empty place per picture and the
    // caller can index safely; empty places draw nothing.
    QVector<KVXPhotoPlace> places(pictures.size());
    if (pictures.size() != photosOnPage(layout) || captions.size() != pictures.size())
        return places;
    auto picture = [&](int i) -> QRect & { return places[i].picture; };
    auto box = [&](int i) -> QRect & { return places[i].caption; };
    auto fit = [&](int i, int w, int h) {
        picture(i) = QRect(QPoint(0, 0), fitted(pictures.at(i), w, h));
    };
    // A caption's box: as wide as given, as tall as its text but not above
    // the limit.
    auto measure = [&](int i, int width, int limit) {
        int height = 0;
        const QString &text = captions.at(i);
        // Measured with its long words cut, as print_text_box lays it out.
        if (!text.isEmpty() && width > 0)
            height = text_rect(painter, QRect(0, 0, width, 0),
                               breakable_text(painter, text, width, BodyFlags), BodyFlags)
                         .height();
        // A text 120 high with a limit of 80 gets a box of 80, and print_text_box then ends it
        // with "usw...".
        box(i) = QRect(0, 0, qMax(0, width), qBound(0, height, qMax(0, limit)));
    };
    // Gives two neighbours the larger width and the larger height of their boxes. A missing
    // neighbour is ignored, as on a page with one or three portraits.
    auto unite = [&](int a, int b) {
        if (b >= places.size())
            return;
        const QSize size = box(a).size().expandedTo(box(b).size());
        box(a).setSize(size);
        box(b).setSize(size);
    };
    // A caption under its picture starts where the picture does, unless the
    // box it shares with its neighbour (as wide as the wider of the two)
    // would then run past the right margin: then it ends there.
    auto captionUnder = [&](int i, int pictureX, int y) {
        box(i).moveTo(qMin(pictureX, x0 + W - box(i).width()), y);
    };

    switch (layout) {
    case PhotoL:
    case PhotoLL:
    case PhotoLLL: {
        const int n = places.size();
        QSize largest(0, 0);
        for (int i = 0; i < n; ++i) {
            // The n pictures share the height left after n - 1 gaps: H 920, lh 10 and three
            // pictures give 300 each.
            fit(i, wideLandscape, (H - (n - 1) * lh) / n);
            largest = largest.expandedTo(picture(i).size());
        }
        picture(0).moveTo(x0, T);
        // The last picture is placed by the tallest height, so a flatter one ends above the bottom
        // edge. The + 1 is there because a QRect's last row is y + height - 1.
        if (n == 2)
            picture(1).moveTo(x0, bottom - largest.height() + 1);
        if (n == 3) {
            picture(2).moveTo(x0, bottom - largest.height() + 1);
            // Half of the space left over goes above the middle picture. With H 920, lh 10 and a
            // tallest height of 280 it starts at T + 320, about 40 from each neighbour.
            picture(1).moveTo(x0,
                              T + largest.height() + lh + (H - 3 * largest.height() - 2 * lh) / 2);
        }
        // The captions stand right of the widest picture, which need not be
        // the first (a square before a panorama): their width is what lies
        // between there and the right margin.
        for (int i = 0; i < n; ++i) {
            // Captions get no more height than their picture and end level with its lower edge.
            measure(i, W - largest.width() - hc, picture(i).height());
            box(i).moveTo(picture(i).x() + largest.width() + hc,
                          picture(i).y() + picture(i).height() - box(i).height());
        }
        break;
    }
    case PhotoLP:
        fit(0, wideLandscape, (H - 3 * lh) >> 1);
        picture(0).moveTo(x0, T);
        // Uses the landscape's fitted height, so picture 0 has to be fitted first. With H 930 and
        // lh 10 a landscape may be 450 high; if it is only 300, the portrait gets up to 600.
        fit(1, (W - hc) >> 1, H - picture(0).height() - 3 * lh);
        picture(1).moveTo(x0, bottom - picture(1).height());
        for (int i = 0; i < 2; ++i) {
            measure(i, W - picture(i).width() - hc, picture(i).height());
            box(i).moveTo(picture(i).x() + picture(i).width() + hc - 1,
                          picture(i).y() + picture(i).height() - box(i).height() - 1);
        }
        break;
    case PhotoLPP: {
        fit(0, wideLandscape, (H - lh) >> 1);
        picture(0).moveTo(x0, T);
        measure(0, W - picture(0).width() - hc, picture(0).height());
        box(0).moveTo(picture(0).x() + picture(0).width() + hc - 1,
                      picture(0).y() + picture(0).height() - box(0).height() - 1);
        const int rest = H - picture(0).height() - 3 * lh;
        // Nine tenths go to the portraits, the rest to their captions: rest 510 and hlh 10 give
        // 450 for pictures and 50 for captions.
        const int portraitHeight = int((rest - hlh) * 0.9);
        for (int i = 1; i < places.size(); ++i) {
            fit(i, (W - cw) >> 1, portraitHeight);
            measure(i, (W - cw) >> 1, rest - portraitHeight - hlh);
        }
        // Has to happen before the moves below, which count upwards from the bottom by box height.
        // Equal heights put the lower edges of both portraits on one line.
        unite(1, 2);
        box(1).moveTo(x0, bottom - box(1).height() - hlh);
        picture(1).moveTo(x0, box(1).y() - hlh - picture(1).height());
        if (places.size() > 2) {
            const int x = x0 + W - picture(2).width();
            // With x0 0 and W 1000, a picture 200 wide stands at 800; a shared box 490 wide would
            // run over the margin from there, so it starts at 510.
            captionUnder(2, x, bottom - box(2).height() - hlh);
            picture(2).moveTo(x, box(2).y() - hlh - picture(2).height());
        }
        break;
    }
    case PhotoPL:
        // The second photo is fitted first because it is the landscape; the portrait above gets
        // the height it leaves.
        fit(1, wideLandscape, (H - lh) >> 1);
        picture(1).moveTo(x0, bottom - picture(1).height() + 1);
        fit(0, (W - hc) >> 1, H - picture(1).height() - 3 * lh);
        picture(0).moveTo(x0, T);
        for (int i = 0; i < 2; ++i) {
            measure(i, W - picture(i).width() - hc, picture(i).height());
            box(i).moveTo(picture(i).x() + picture(i).width() + hc,
                          picture(i).y() + picture(i).height() - box(i).height());
        }
        break;
    case PhotoPPL: {
        fit(2, wideLandscape, (H - 3 * lh) >> 1);
        picture(2).moveTo(x0, bottom - picture(2).height());
        const int rest = H - picture(2).height() - 3 * lh;
        for (int i = 0; i < 2; ++i) {
            fit(i, (W - cw) >> 1, int((rest - hlh) * 0.9));
            // The limit follows the picture's real height, so a portrait held back by its width
            // leaves more room for text: with rest 510 and hlh 10, a height of 300 allows a
            // caption of 200.
            measure(i, (W - cw) >> 1, rest - picture(i).height() - hlh);
        }
        unite(0, 1);
        picture(0).moveTo(x0, T);
        picture(1).moveTo(x0 + W - picture(1).width() - 1, T);
        // The pictures share their upper edge here, so captions under pictures of different height
        // start at different heights.
        box(0).moveTo(picture(0).x(), picture(0).y() + picture(0).height() + hlh - 1);
        captionUnder(1, picture(1).x(), picture(1).y() + picture(1).height() + hlh - 1);
        measure(2, W - picture(2).width() - hc, picture(2).height());
        box(2).moveTo(picture(2).x() + picture(2).width() + hc,
                      picture(2).y() + picture(2).height() - box(2).height() - 1);
        break;
    }
    case PhotoP:
    case PhotoPP:
    case PhotoPPP:
    case PhotoPPPP: {
        // The page is split into two rows even if only one is used, so a single portrait stands in
        // the upper left quarter. H 1015, lh 10 and hlh 5 give rows of 500, pictures up to 420 and
        // captions up to 75.
        const int rowHeight = (H - lh - hlh) >> 1;
        const int pictureHeight = int((rowHeight - hlh) * 0.85);
        for (int i = 0; i < places.size(); ++i) {
            fit(i, (W - cw) >> 1, pictureHeight);
            measure(i, picture(i).width(), rowHeight - hlh - pictureHeight);
        }
        unite(0, 1);
        if (places.size() > 2)
            unite(2, 3);
        for (int i = 0; i < places.size(); ++i) {
            // Even indexes stand at the left margin, odd ones at the right.
            const int x = i % 2 == 0 ? x0 : x0 + W - picture(i).width() - 1;
            if (i < 2) {
                picture(i).moveTo(x, T);
                captionUnder(i, x, T + picture(i).height() + hlh - 1);
            } else {
                // The lower row is built from the bottom up, caption first and picture above it;
                // the upper row goes from the top down.
                captionUnder(i, x, bottom - box(i).height());
                picture(i).moveTo(x, box(i).y() - picture(i).height() - hlh);
            }
        }
        break;
    }
    default:
        break;
    }
    return places;
}

// ---------------------------------------------------------------- captions

QStringList CWjPrintoutReport::wrap_words(QPainter *painter, int width, const QString &text)
{
    // Fills lines word by word up to the width. An empty text gives no line at all, so blank lines
    // in a caption take no space.
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (single_line_rect(painter, word).width() > width) {
            // Cut at the column's edge: a word left whole would not fit the
            // box and end the caption there. Its last piece goes on like a
            // word of its own.
            if (!line.isEmpty())
                lines << line;
            QStringList pieces = breakable_text(painter, word, width, BodyFlags)
                                     .split(QChar(QChar::LineSeparator));
            line = pieces.takeLast();
            // All pieces but the last stand as lines of their own; the last stays open so that the
            // next word can follow it.
            lines << pieces;
            continue;
        }
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (single_line_rect(painter, longer).width() > width) {
            // The line cannot be empty here: a word on its own was already found to fit by the
            // check above.
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

void CWjPrintoutReport::print_text_box(QPainter *painter, const QRect &box, const QString &text)
{
    QStringList lines;
    // Line breaks in the text are kept; each part is wrapped by itself.
    for (const QString &part : text.split(QLatin1Char('\n')))
        lines << wrap_words(painter, box.width(), part);

    // Consecutive lines overlap by one unit.
    QVector<QRect> rects;
    // Lines are stacked from the top of the box: heights of 12 from y 100 give 100, 111 and 122.
    int y = box.y();
    for (const QString &line : lines) {
        const QRect rect = text_rect(painter, QRect(box.x(), y, box.width(), 0), line, BodyFlags);
        rects << rect;
        y += rect.height() - 1;
    }
    // Counts the lines from the top that lie wholly inside the box and stops at the first that
    // does not.
    int fitting = 0;
    while (fitting < rects.size() && box.contains(rects.at(fitting)))
        ++fitting;
    // When text follows that does not fit, the last line that fits says so
    // instead of showing its own text; "usw..." never stands outside the box.
    const bool cut = fitting < rects.size();
    // With five lines of which three fit, two are drawn and "usw..." takes the third place. If one
    // fits, "usw..." stands alone; if none fits, nothing is drawn.
    const int drawn = cut ? qMax(0, fitting - 1) : fitting;
    // The left edge is passed separately, so the measured rectangle is shifted back to count from
    // the box's left side.
    for (int i = 0; i < drawn; ++i)
        draw_measured_text(painter, box.x(), rects.at(i).y(), box.width(),
                           rects.at(i).translated(-box.x(), 0), lines.at(i), BodyFlags);
    if (cut && fitting > 0) {
        const QString more = tr("usw...");
        QRect rect = single_line_rect(painter, more);
        rect.moveTo(box.x(), rects.at(fitting - 1).y());
        draw_single_line(painter, rect, more);
    }
}
