#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace KeltoTest {

// The configuration-and-status blocks as a node lays them out, written down apart from the
// program's own tables so that tests compare the two.
struct NodeSlot {
    enum Type { Integer, Bytes, Text };
    QString name;
    int offset;
    int width;
    Type type;
};

class ZenthraNodeLayouts {
public:
    static const QVector<NodeSlot>& slotsOf(int kind);
    // The bytes a block of that kind fills.
    static int extent(int kind);
    // The slot of that name; null when the kind has none.
    static const NodeSlot* find(int kind, const QString& name);
    // A device-type code whose nodes report blocks of that kind (0 to 6).
    static int typeCodeOf(int kind);
    // The "DEVICE_TYPE" text of a model reporting blocks of that kind: its port count before a
    // "u", or for the Zenthra T4 and T16 the type numbers the device-list scripts know them by.
    static QByteArray deviceTypeOf(int kind);
};

} // namespace KeltoTest
