#ifndef KVX_TESTS_NOTICECHECKER_H
#define KVX_TESTS_NOTICECHECKER_H

#include <QString>

namespace KvxTest {

// Shell lines for a stand-in update checker that shows a notice: asked to
// tell of it (as the program asks), it says the notice is open, keeps it
// open until the file answered exists (30 s at most) and says it closed;
// asked otherwise it ends with 3.
QString noticeUntilAnswered(const QString &answered);

} // namespace KvxTest

#endif // KVX_TESTS_NOTICECHECKER_H
