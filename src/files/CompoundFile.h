#pragma once
// A compound document ("structured storage", the container of Excel 97-2003 workbooks) holding one
// stream: 512-byte sectors, the sector allocation table (FAT) and, for files beyond 109 FAT sectors
// (about 6.8 MB), the chain of extra FAT-index sectors, then one directory sector with the root
// entry and the stream's entry. Streams shorter than 4,096 bytes would belong in the mini stream;
// this writer pads such a stream with zeros to 4,096 bytes instead (readers take a workbook stream
// up to its last EOF record), so no mini stream is ever needed.
//
// Layout written: header, the stream's sectors (0..n-1, one chain), FAT sectors, extra FAT-index
// sectors, the directory sector.
#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace ui::cfb {
constexpr int SectorSize = 512;
constexpr int MiniStreamCutoff = 4096;
constexpr int HeaderFatSlots = 109;            // FAT sector numbers the header itself holds
constexpr int FatEntriesPerSector = SectorSize / 4;
constexpr int IndexEntriesPerSector = FatEntriesPerSector - 1;   // the last slot links to the next

// Where each part of the file goes, for a stream of streamSize bytes.
struct TLayout {
    quint32 streamSectors = 0;
    quint32 fatSectors = 0;
    quint32 indexSectors = 0;   // extra FAT-index (DIFAT) sectors
    quint32 directorySector = 0;
    quint32 totalSectors = 0;
    qint64 streamSize = 0;      // after padding to MiniStreamCutoff
};
TLayout Layout(qint64 streamSize);

// Writes a compound document with one stream called streamName (at most 31 characters) whose bytes
// are the parts in order. False when the device refused a write.
bool Write(QIODevice* device, const QString& streamName, const QList<QByteArray>& parts);
}
