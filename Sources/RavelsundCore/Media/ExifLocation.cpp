#include "Media/ExifLocation.h"

#include <QList>
#include <array>

namespace Ravelsund::ExifLocation {

namespace {

// One TIFF structure (the body of an EXIF block) inside the file's bytes.
class Tiff
{
public:
    Tiff(QByteArray &bytes, qsizetype start, qsizetype size) : m_bytes(bytes), m_start(start), m_size(size) {}

    bool valid() const
    {
        if (m_size < 8)
            return false;
        const char *p = m_bytes.constData() + m_start;
        if (p[0] == 'I' && p[1] == 'I')
            m_little = true;
        else if (p[0] == 'M' && p[1] == 'M')
            m_little = false;
        else
            return false;
        return u16(2) == 42;
    }

    // The offset of the GPS directory, when IFD0 points to one.
    std::optional<quint32> gpsDirectory() const
    {
        const quint32 ifd0 = u32(4);
        if (!inside(ifd0, 2))
            return std::nullopt;
        const quint16 count = u16(ifd0);
        if (!inside(ifd0 + 2, qsizetype(count) * 12))
            return std::nullopt;
        for (quint16 i = 0; i < count; ++i) {
            const quint32 entry = ifd0 + 2 + 12 * quint32(i);
            if (u16(entry) == 0x8825) {
                const quint32 gps = u32(entry + 8);
                if (inside(gps, 2))
                    return gps;
            }
        }
        return std::nullopt;
    }

    quint16 entryCount(quint32 directory) const { return u16(directory); }

    // Zeroes the entries of the directory and the values they point to, and
    // sets its count to 0. Returns whether there was anything to remove.
    bool empty(quint32 directory)
    {
        const quint16 count = u16(directory);
        if (count == 0 || !inside(directory + 2, qsizetype(count) * 12))
            return false;
        static constexpr std::array<int, 14> typeSizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        for (quint16 i = 0; i < count; ++i) {
            const quint32 entry = directory + 2 + 12 * quint32(i);
            const quint16 type = u16(entry + 2);
            const quint32 items = u32(entry + 4);
            const qint64 size = type < typeSizes.size() ? qint64(typeSizes[type]) * items : 0;
            if (size > 4) {
                const quint32 value = u32(entry + 8);
                if (inside(value, size))
                    zero(value, size);
            }
            zero(entry, 12);
        }
        zero(directory, 2);
        return true;
    }

private:
    bool inside(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= m_size; }
    quint16 u16(quint32 offset) const
    {
        if (!inside(offset, 2))
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_start + offset);
        return m_little ? quint16(p[0] | p[1] << 8) : quint16(p[0] << 8 | p[1]);
    }
    quint32 u32(quint32 offset) const
    {
        if (!inside(offset, 4))
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_start + offset);
        return m_little ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                        : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }
    void zero(qint64 offset, qint64 length)
    {
        char *p = m_bytes.data() + m_start + offset;
        std::fill(p, p + length, '\0');
    }

    QByteArray &m_bytes;
    qsizetype m_start;
    qsizetype m_size;
    mutable bool m_little = true;
};

struct Block
{
    qsizetype start;
    qsizetype size;
};

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint32 crc32(const char *data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool isXmpWithLocation(QByteArrayView data)
{
    return data.contains("exif:GPS") || data.contains("<GPS") || data.contains(":GPSLatitude");
}

// The TIFF blocks of the file, and (JPEG, PNG) the ranges of XMP packets with
// GPS tags that can be dropped whole.
void findBlocks(const QByteArray &bytes, QList<Block> &tiffs, QList<Block> &droppable, QList<qsizetype> &pngCrcs)
{
    const qsizetype n = bytes.size();
    if (n >= 4 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8) {
        qsizetype at = 2;
        while (at + 4 <= n && uchar(bytes[at]) == 0xFF) {
            const uchar marker = uchar(bytes[at + 1]);
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            if (marker == 0xDA || marker == 0xD9)
                break;
            const qsizetype length = (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
            if (length < 2 || at + 2 + length > n)
                break;
            const qsizetype data = at + 4;
            const qsizetype size = length - 2;
            if (marker == 0xE1) {
                const QByteArrayView body(bytes.constData() + data, size);
                if (body.startsWith(QByteArrayView("Exif\0\0", 6)))
                    tiffs << Block{data + 6, size - 6};
                else if (body.startsWith("http://ns.adobe.com/xap/1.0/") && isXmpWithLocation(body))
                    droppable << Block{at, length + 2};
            }
            at += 2 + length;
        }
        return;
    }
    if (n >= 8 && bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        qsizetype at = 8;
        while (at + 12 <= n) {
            const qsizetype length = bigEndian32(bytes, at);
            if (length < 0 || at + 12 + length > n)
                break;
            const QByteArrayView type(bytes.constData() + at + 4, 4);
            const QByteArrayView body(bytes.constData() + at + 8, length);
            if (type == "eXIf") {
                tiffs << Block{at + 8, length};
                pngCrcs << at;
            } else if (type == "iTXt" && body.startsWith("XML:com.adobe.xmp") && isXmpWithLocation(body)) {
                droppable << Block{at, length + 12};
            }
            at += 12 + length;
        }
        return;
    }
    if (n >= 12 && bytes.startsWith("RIFF") && QByteArrayView(bytes.constData() + 8, 4) == "WEBP") {
        qsizetype at = 12;
        while (at + 8 <= n) {
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at + 4);
            const qsizetype length = qsizetype(p[0]) | qsizetype(p[1]) << 8 | qsizetype(p[2]) << 16 | qsizetype(p[3]) << 24;
            if (at + 8 + length > n)
                break;
            if (QByteArrayView(bytes.constData() + at, 4) == "EXIF") {
                qsizetype data = at + 8;
                qsizetype size = length;
                if (QByteArrayView(bytes.constData() + data, std::min<qsizetype>(size, 6)) == QByteArrayView("Exif\0\0", 6)) {
                    data += 6;
                    size -= 6;
                }
                tiffs << Block{data, size};
            }
            at += 8 + length + (length & 1);
        }
        return;
    }
    // Other containers (HEIF, AVIF): the Exif item's "Exif\0\0" header, then
    // the TIFF structure.
    static const QByteArray header("Exif\0\0", 6);
    for (qsizetype at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 6)) {
        const qsizetype tiff = at + 6;
        if (tiff + 4 <= n
            && (QByteArrayView(bytes.constData() + tiff, 4) == QByteArrayView("II*\0", 4)
                || QByteArrayView(bytes.constData() + tiff, 4) == QByteArrayView("MM\0*", 4)))
            tiffs << Block{tiff, n - tiff};
    }
}

} // namespace

bool hasLocation(const QByteArray &bytes)
{
    QList<Block> tiffs;
    QList<Block> droppable;
    QList<qsizetype> crcs;
    findBlocks(bytes, tiffs, droppable, crcs);
    QByteArray copy = bytes; // Tiff wants a mutable array; reading does not detach further
    for (const Block &block : tiffs) {
        Tiff tiff(copy, block.start, block.size);
        if (!tiff.valid())
            continue;
        if (const auto gps = tiff.gpsDirectory(); gps && tiff.entryCount(*gps) > 0)
            return true;
    }
    return !droppable.isEmpty();
}

std::optional<QByteArray> withoutLocation(const QByteArray &bytes)
{
    QList<Block> tiffs;
    QList<Block> droppable;
    QList<qsizetype> crcs;
    findBlocks(bytes, tiffs, droppable, crcs);
    QByteArray result = bytes;
    bool changed = false;
    for (const Block &block : tiffs) {
        Tiff tiff(result, block.start, block.size);
        if (!tiff.valid())
            continue;
        if (const auto gps = tiff.gpsDirectory())
            changed = tiff.empty(*gps) || changed;
    }
    for (const qsizetype chunk : crcs) {
        const qsizetype length = bigEndian32(result, chunk);
        const quint32 crc = crc32(result.constData() + chunk + 4, length + 4);
        char *p = result.data() + chunk + 8 + length;
        p[0] = char(crc >> 24);
        p[1] = char(crc >> 16);
        p[2] = char(crc >> 8);
        p[3] = char(crc);
    }
    // Dropped from the back so earlier positions stay valid.
    for (auto it = droppable.crbegin(); it != droppable.crend(); ++it) {
        result.remove(it->start, it->size);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return result;
}

} // namespace Ravelsund::ExifLocation
