/*
 * Writes a compound document holding exactly one stream, with every sector number fixed in advance
 * by Layout. The stream occupies sectors 0 to n-1 as one chain and is padded with zeros to whole
 * sectors. The FAT sectors, any extra FAT-index sectors and one directory sector follow it. The
 * parts are written in order straight to the device without being joined into one buffer, and
 * Write stops at the first refused write.
 */
#include "files/CompoundFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 IndexSector = 0xFFFFFFFC;
constexpr quint32 NoEntry = 0xFFFFFFFF;

void put16(QByteArray& bytes, qsizetype at, quint16 value) { qToLittleEndian(value, bytes.data() + at); }
void put32(QByteArray& bytes, qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// Ceiling division, for example 4097 bytes in 512-byte sectors gives 9.
quint32 sectorsFor(qint64 bytes, qint64 per) { return quint32((bytes + per - 1) / per); }

// One 128-byte directory entry.
QByteArray entry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    // A type-0 entry is unused and keeps an empty name, but its sibling and child links are still
    // set to NoEntry.
    if (type != 0) {
        // The 64-byte name field holds at most 31 units plus the terminating zero.
        const qsizetype units = std::min<qsizetype>(name.size(), 31);
        for (qsizetype i = 0; i < units; ++i)
            put16(e, 2 * i, name.at(i).unicode());
        put16(e, 64, quint16((units + 1) * 2));   // bytes of the name with its terminating zero
        e[66] = char(type);
        e[67] = 1;                                // black in the entries' red-black tree
    }
    put32(e, 68, NoEntry);   // left sibling
    put32(e, 72, NoEntry);   // right sibling
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}
}

namespace ui::cfb {

TLayout Layout(qint64 streamSize)
{
    TLayout layout;
    // Streams below the mini-stream cutoff are counted as 4096 bytes, so a 100-byte stream still
    // takes 8 sectors.
    layout.streamSize = std::max<qint64>(streamSize, MiniStreamCutoff);
    layout.streamSectors = sectorsFor(layout.streamSize, SectorSize);
    // The FAT describes every sector, its own and the index sectors' included: grow until it fits.
    quint32 fat = 1, index = 0;
    // Fixed-point search: more FAT or index sectors can need more FAT entries, so both only grow
    // until one pass changes nothing. A 127-sector stream needs 129 sectors with one FAT sector,
    // so two are needed; with two, 130 sectors still fit, and the loop stops.
    for (;;) {
        // The trailing 1 is the directory sector.
        const quint32 total = layout.streamSectors + fat + index + 1;
        const quint32 needFat = sectorsFor(total, FatEntriesPerSector);
        // The header holds 109 FAT sector numbers; each index sector holds 127 more.
        const quint32 needIndex = needFat > HeaderFatSlots ? sectorsFor(needFat - HeaderFatSlots, IndexEntriesPerSector) : 0;
        if (needFat == fat && needIndex == index)
            break;
        fat = std::max(fat, needFat);
        index = std::max(index, needIndex);
    }
    layout.fatSectors = fat;
    layout.indexSectors = index;
    layout.directorySector = layout.streamSectors + fat + index;
    layout.totalSectors = layout.directorySector + 1;
    return layout;
}

bool Write(QIODevice* device, const QString& streamName, const QList<QByteArray>& parts)
{
    qint64 size = 0;
    for (const QByteArray& part : parts)
        size += part.size();
    const TLayout layout = Layout(size);
    const quint32 firstFat = layout.streamSectors;
    const quint32 firstIndex = firstFat + layout.fatSectors;

    QByteArray header(SectorSize, '\0');
    static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, sizeof signature);
    put16(header, 24, 0x003E);   // minor version
    put16(header, 26, 0x0003);   // major version 3: 512-byte sectors
    put16(header, 28, 0xFFFE);   // little-endian
    put16(header, 30, 9);        // sector size 2^9
    put16(header, 32, 6);        // mini sector size 2^6
    put32(header, 44, layout.fatSectors);
    put32(header, 48, layout.directorySector);
    put32(header, 56, MiniStreamCutoff);
    // Offset 60 is the first mini FAT sector and offset 64 the mini FAT sector count, so no mini
    // FAT exists.
    put32(header, 60, EndOfChain);   // no mini FAT
    put32(header, 64, 0);
    put32(header, 68, layout.indexSectors ? firstIndex : EndOfChain);
    put32(header, 72, layout.indexSectors);
    // The 109 header slots start at offset 76 and end exactly at 512; slots beyond the FAT sectors
    // are marked free.
    for (int i = 0; i < HeaderFatSlots; ++i)
        put32(header, 76 + 4 * i, quint32(i) < layout.fatSectors ? firstFat + quint32(i) : FreeSector);

    // A write counts as refused when the device takes fewer bytes than given.
    auto write = [device](const QByteArray& bytes) { return device->write(bytes) == bytes.size(); };
    if (!write(header))
        return false;
    for (const QByteArray& part : parts)
        if (!part.isEmpty() && !write(part))
            return false;
    // Pads the stream to whole sectors, so the FAT and later sectors start where Layout placed
    // them.
    const qint64 padding = qint64(layout.streamSectors) * SectorSize - size;
    if (padding > 0 && !write(QByteArray(padding, '\0')))
        return false;

    // The FAT: the stream's chain, the FAT's and index sectors' marks, the directory's chain.
    QByteArray fat(qsizetype(layout.fatSectors) * SectorSize, char(0xFF));
    for (quint32 s = 0; s < layout.streamSectors; ++s)
        put32(fat, 4 * s, s + 1 < layout.streamSectors ? s + 1 : EndOfChain);
    for (quint32 s = 0; s < layout.fatSectors; ++s)
        put32(fat, 4 * (firstFat + s), FatSector);
    for (quint32 s = 0; s < layout.indexSectors; ++s)
        put32(fat, 4 * (firstIndex + s), IndexSector);
    // The directory is one sector, so its chain is just EndOfChain.
    put32(fat, 4 * layout.directorySector, EndOfChain);
    if (!write(fat))
        return false;

    // The FAT sectors beyond the header's 109, 127 to an index sector, each linking to the next.
    if (layout.indexSectors) {
        QByteArray index(qsizetype(layout.indexSectors) * SectorSize, char(0xFF));
        // Index entry n lands in index sector n / 127 at slot n % 127; slot 127 of each sector is
        // left for the link to the next sector.
        for (quint32 f = HeaderFatSlots; f < layout.fatSectors; ++f) {
            const quint32 n = f - HeaderFatSlots;
            put32(index, qsizetype(n / IndexEntriesPerSector) * SectorSize + 4 * (n % IndexEntriesPerSector), firstFat + f);
        }
        for (quint32 s = 0; s < layout.indexSectors; ++s)
            put32(index, qsizetype(s) * SectorSize + 4 * IndexEntriesPerSector,
                  s + 1 < layout.indexSectors ? firstIndex + s + 1 : EndOfChain);
        if (!write(index))
            return false;
    }

    // The directory: the root (no mini stream), the stream, two unused entries.
    const QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0) +
                                 entry(streamName, 2, NoEntry, 0, quint32(layout.streamSize)) +
                                 entry(QString(), 0, NoEntry, 0, 0) + entry(QString(), 0, NoEntry, 0, 0);
    return write(directory);
}
}
