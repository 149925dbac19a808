/*
 * Fills a shell polling loop with the path whose appearance ends it; the path stands in single
 * quotes, so it must not contain one.
 */
#include "tests/common/noticechecker.h"

namespace KvxTest {

QString noticeUntilAnswered(const QString &answered)
{
    return QStringLiteral("[ \"$VERPROBE_NOTICE_MARKS\" = 1 ] || exit 3\n"
                          "echo 'verprobe-notice: open'\n"
                          "i=0\n"
                          "while [ ! -e '%1' ] && [ $i -lt 600 ]; do\n"
                          "  sleep 0.05; i=$((i+1))\n"
                          "done\n"
                          "echo 'verprobe-notice: closed'\n")
        .arg(answered);
}

} // namespace KvxTest
