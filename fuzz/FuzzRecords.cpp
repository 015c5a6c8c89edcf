// Counted strings and records read from any bytes: in range, and what is
// read writes back to the same text.
#include "FuzzCheck.h"

#include "core/CountedString.h"
#include "core/RecordLayout.h"
#include "fleet/VehicleRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // One field of every capacity the input can fill.
    for (int capacity = 1; capacity <= 255 && capacity + 1 <= bytes.size(); capacity *= 3) {
        const QString text = CountedString::decode(bytes.constData(), capacity);
        FUZZ_CHECK(text.size() <= capacity);
        FUZZ_CHECK(text == CountedString::trimControl(text));
        const QByteArray again = CountedString::encode(text, capacity);
        FUZZ_CHECK(again.size() == capacity + 1);
        FUZZ_CHECK(CountedString::decode(again.constData(), capacity) == text);
    }
    // A whole vehicle record made of the input, repeated to size.
    const RecordLayout &layout = VehicleRecord::layout();
    if (bytes.isEmpty())
        return 0;
    QByteArray raw;
    while (raw.size() < layout.size())
        raw += bytes;
    raw.truncate(layout.size());
    Record record(layout, raw);
    Record copy(layout);
    for (int f = 0; f < layout.fieldCount(); ++f) {
        const QString text = record.text(f);
        FUZZ_CHECK(text.size() <= layout.capacity(f));
        copy.setText(layout.name(f), text);
    }
    for (int f = 0; f < layout.fieldCount(); ++f)
        FUZZ_CHECK(copy.text(f) == record.text(f));
    // Any text a form may hold encodes within its field.
    const QString typed = QString::fromUtf8(bytes);
    const QByteArray field = CountedString::encode(typed, 50);
    FUZZ_CHECK(static_cast<unsigned char>(field[0]) <= 50);
    return 0;
}
