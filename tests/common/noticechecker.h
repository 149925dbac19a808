#ifndef KVX_TESTS_NOTICECHECKER_H
#define KVX_TESTS_NOTICECHECKER_H

#include <QString>

namespace KvxTest {

// Shell lines for a stand-in update checker that shows a notice: asked to
// tell of it (as the program asks), it says the notice is open, keeps it
// open until the file answered exists (30 s at most) and says it closed;
// asked otherwise it ends with 3.
inline QString noticeUntilAnswered(const QString &answered)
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

#endif // KVX_TESTS_NOTICECHECKER_H
