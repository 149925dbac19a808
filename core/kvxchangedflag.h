#ifndef KVXCHANGEDFLAG_H
#define KVXCHANGEDFLAG_H

#include <QObject>

// A "something changed here" state with one owner. The owner hands out its
// one flag; writers mark it, the one who acts on the change clears it, and
// whoever must follow it listens to changed instead of polling a global that
// anybody may write.
class KVXChangedFlag : public QObject
{
    Q_OBJECT

public:
    explicit KVXChangedFlag(QObject *parent = nullptr);

    bool isSet() const { return m_set; }
    void mark();
    void clear();

signals:
    // Emitted on each turn only: writers may mark as often as they write.
    void changed(bool set);

private:
    bool m_set = false;
};

#endif // KVXCHANGEDFLAG_H
