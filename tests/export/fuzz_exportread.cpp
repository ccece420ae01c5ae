// libFuzzer target for the readers of exported register files: whatever a
// file holds, reading terminates, stays inside its input, and accepts only
// registers within their bounds; what it accepts writes back to a header and
// a .sbin image that read back to the same registers.
#include "exportformat.h"
#include "exportread.h"
#include "registerdata.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size > size_t(kMaxExportedFileBytes) + 1)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    const ExportedRegisters header = parseRfConfigHeader(bytes);
    if (header.ok) {
        if (header.registers.isEmpty())
            std::abort();
        for (auto it = header.registers.cbegin(); it != header.registers.cend(); ++it)
            if (it.key() < 0 || it.key() > kMaxExportedAddress || it.value() < 0
                || it.value() > kMaxExportedValue)
                std::abort();
        RegisterData written;
        written.registers = header.registers;
        const ExportedRegisters again = parseRfConfigHeader(
            rfConfigHeaderBytes(QStringLiteral("f.h"), QStringLiteral("V2.5"), QDateTime(), written));
        if (!again.ok || again.registers != header.registers)
            std::abort();
        const ExportedRegisters image
            = parseSbinImage(sbinBytes(written), header.registers.keys().toVector());
        if (!image.ok || image.registers != header.registers)
            std::abort();
    } else if (header.error.isEmpty()) {
        std::abort();
    }

    // The same bytes as an image of a chip with one register per byte pair.
    QVector<int> addresses;
    for (int i = 0; i < int(size / 2); ++i)
        addresses.append(i * 3);
    const ExportedRegisters image = parseSbinImage(bytes, addresses);
    if (image.ok && image.registers.size() != addresses.size())
        std::abort();
    return 0;
}
