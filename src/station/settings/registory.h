#pragma once
// The station's settings: every persistent value is a plain public member,
// read and assigned directly by the code that uses it. The object is loaded
// once at start and saved once at the orderly end (SettingsBackend).

#include "settings/settingsbackend.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vexa {

// A cover-sheet text item as stored: 50 bytes, packed, little-endian.
// Kept as raw bytes so that a stored value shorter than the record, and the
// unused bytes after the font name, survive a load and save unchanged.
//   0 x (int32)  4 y (int32)  8 print (0/1)  9 charset  10 colour (int32)
//   14 font name (length byte + 30 bytes CP932)  45 size (int32)  49 style
struct CoverTextRecord {
    static constexpr int kSize = 50;
    static constexpr int kFontNameMax = 30;  // bytes after the length byte
    // Style bits.
    static constexpr std::uint8_t kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;

    std::array<std::uint8_t, kSize> bytes{};

    qint32 x() const;
    void setX(qint32 value);
    qint32 y() const;
    void setY(qint32 value);
    bool print() const;  // print this item on the sheet
    void setPrint(bool on);
    std::uint8_t charset() const;
    void setCharset(std::uint8_t value);
    // A colour value; top byte FF names a system colour (FF000008: window text).
    qint32 colour() const;
    void setColour(qint32 value);
    // Reads at most 30 bytes whatever the length byte says.
    QString fontName() const;
    // Cut to 30 CP932 bytes without splitting a character; the bytes after
    // the new name are left as they are.
    void setFontName(const QString &name);
    qint32 fontSize() const;  // points
    void setFontSize(qint32 points);
    std::uint8_t style() const;
    void setStyle(std::uint8_t bits);

    bool operator==(const CoverTextRecord &) const = default;
};

// The cover-sheet QR code as stored: three int32, little-endian.
struct CoverQrRecord {
    static constexpr int kSize = 12;

    std::array<std::uint8_t, kSize> bytes{};

    qint32 left() const;
    void setLeft(qint32 value);
    qint32 top() const;
    void setTop(qint32 value);
    qint32 moduleSize() const;
    void setModuleSize(qint32 value);

    bool operator==(const CoverQrRecord &) const = default;
};

struct SettingsLoadResult {
    enum class Status {
        Loaded,        // every value read
        KeyMissing,    // defaults
        KeyNotOpened,  // defaults
        ValueFailed,   // a value was missing or of the wrong kind: defaults
    };
    Status status = Status::Loaded;
    QString failedValue;  // with ValueFailed: the first value that failed
};

struct SettingsSaveResult {
    enum class Status {
        Saved,
        KeyNotOpened,  // nothing written; not reported to the operator
        ValueFailed,   // the values before failedValue were written
        CommitFailed,  // the key could not be stored; the old one is intact
    };
    Status status = Status::Saved;
    QString failedValue;  // with ValueFailed: the value that could not be written

    bool ok() const { return status == Status::Saved; }
};

// The two texts of a folder level: before and after its digit pair.
enum class LevelSide { Front, Back };

class TRegistory {
public:
    static constexpr int kFolderLevels = 4; // L1Front .. L4Back
    static constexpr int kKeyLabels = 8;    // KeyLabel1 .. KeyLabel8, UseKeyLabel1 .. UseKeyLabel8

    TRegistory();

    // Every value to its default. Folder defaults are the user's home folder.
    void SetDefaults();
    // Reads the key. A missing key, a key that cannot be opened, or any
    // Boolean, Integer, Real, Text or Record value that cannot be read by its
    // kind's rule leaves every value at its default.
    SettingsLoadResult Load(SettingsBackend &backend);
    // Writes all values in table order and closes the key. Stops at the first
    // value that cannot be written.
    SettingsSaveResult Save(SettingsBackend &backend);

    // The numbered families by the number in their names: level 1..4 is
    // L<level>Front or L<level>Back, key n 1..8 is KeyLabel<n> and
    // UseKeyLabel<n>. A number outside throws std::out_of_range.
    QString &folderLevelText(int level, LevelSide side);
    const QString &folderLevelText(int level, LevelSide side) const;
    // One side of the four levels, level 1 first, as the folder scheme takes them.
    std::array<QString, kFolderLevels> folderLevelTexts(LevelSide side) const;
    QString &keyLabel(int n);
    const QString &keyLabel(int n) const;
    bool &useKeyLabel(int n);
    bool useKeyLabel(int n) const;

    bool FolderClear;
    QString L1Front;
    QString L1Back;
    QString L2Front;
    QString L2Back;
    QString L3Front;
    QString L3Back;
    QString L4Front;
    QString L4Back;
    QString HPCode;
    bool WriteInhibit;
    bool WriteDate;
    bool JpegType;
    bool TiffType;
    bool BitmapType;
    bool PngType;
    bool DicomType;
    bool DicomText;
    QString ScannerDir;
    QString Target;
    QString FileOpenDir;
    qint32 PdfPageWidth;
    qint32 PdfPageHeight;
    bool Stretch;
    bool FirstPage;
    qint32 Sequence;
    qint32 IdNoGet;
    qint32 IdNoPosition;
    qint32 ImSize;
    double PrintDensity;
    double PanelDensity;
    qint32 PageWidth;
    qint32 PageHeight;
    qint32 Quality;
    CoverTextRecord lblIdno;
    CoverTextRecord lblName;
    CoverTextRecord lblSex;
    CoverTextRecord lblBirth;
    CoverTextRecord lblAddress;
    CoverTextRecord labelIdno;
    CoverTextRecord labelName;
    CoverTextRecord labelSex;
    CoverTextRecord labelBirth;
    CoverTextRecord labelAddress;
    CoverQrRecord QRCodeImage;
    QString CsvFolder;
    QString LogOutFolder;
    bool NoUseBase;
    bool UseLinuxPath;
    bool NoIdNo;
    bool KeyWordUse;
    bool UseKeyLabel1;
    bool UseKeyLabel2;
    bool UseKeyLabel3;
    bool UseKeyLabel4;
    bool UseKeyLabel5;
    bool UseKeyLabel6;
    bool UseKeyLabel7;
    bool UseKeyLabel8;
    QString KeyLabel1;
    QString KeyLabel2;
    QString KeyLabel3;
    QString KeyLabel4;
    QString KeyLabel5;
    QString KeyLabel6;
    QString KeyLabel7;
    QString KeyLabel8;
    QString VolNo;
    qint32 ShowImage;
    bool ThumbStrech;
    bool DBRegist;
};

// The values described for code that walks them (administration, checks).
enum class SettingKind { Boolean, Integer, Text, Real, Record };

struct SettingInfo {
    const char *name;
    SettingKind kind;
    int recordLength;  // bytes of a Record, 0 otherwise
};

// The 71 values in the order in which they are read and written.
std::span<const SettingInfo> settingsTable();

// "Boolean", "Integer", "Text", "Real" or "Record".
QString settingKindName(SettingKind kind);

// A value as text: Boolean "0"/"1", Integer decimal, Text as is, Real in the
// shortest form that reads back to the same double, Record as lowercase hex
// (two digits per byte). No value for an unknown name (names match exactly).
std::optional<QString> settingText(const TRegistory &settings, const QString &name);

// Assigns a value from text in the form settingText gives. A Boolean or
// Integer reads as a whole number (a Boolean is true when not 0); a Record
// takes hex digits (blanks and commas between bytes allowed) and, like a
// stored value, replaces only the first bytes when shorter. False, leaving
// the value unchanged, for an unknown name or text that does not read.
bool setSettingText(TRegistory &settings, const QString &name, const QString &text);

} // namespace vexa
