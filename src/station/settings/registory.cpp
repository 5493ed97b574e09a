/*
 * Keeps a fixed set of 71 settings as members of TRegistory and moves them to and from a
 * SettingsBackend as typed raw values. The kEntries table pairs each setting's name and kind with
 * a pointer to its member. Load, Save, settingText and setSettingText walk or search that table
 * and use std::visit to pick the readKind, rawOf, textOf or assignText overload for the member's
 * type. The cover label and QR records are fixed byte arrays whose little-endian fields are read
 * and written in place. Load checks keyExists, opens for reading, reads each value in table order
 * and closes, falling back to all defaults on any failure; Save opens for writing, writes in the
 * same order, stops at the first failure and closes.
 */
#include "settings/registory.h"

#include "text/cp932.h"
#include "text/wholenumber.h"

#include <QDir>
#include <QLocale>
#include <bit>
#include <cstring>
#include <type_traits>
#include <variant>

namespace vexa {

namespace {

// ---- little-endian fields inside the raw records -------------------------

template <std::size_t N> qint32 getInt32(const std::array<std::uint8_t, N> &b, std::size_t at)
{
    // Builds the value from four bytes, lowest first: 0A 00 00 00 gives 10, and FF FF FF FF gives
    // -1 after the cast. The caller keeps at + 3 below N.
    const std::uint32_t u = std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8
                            | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
    return static_cast<qint32>(u);
}

// The mirror of getInt32: it writes the lowest byte first, so putInt32 followed by getInt32 at the
// same offset returns the value.
template <std::size_t N> void putInt32(std::array<std::uint8_t, N> &b, std::size_t at, qint32 value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The four-byte data of a DWORD value, lowest byte first, as rawOf writes it for Boolean and
// Integer settings.
QByteArray int32Bytes(qint32 value)
{
    const auto u = static_cast<std::uint32_t>(value);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(u >> (8 * i));
    return bytes;
}

// Reads only the first four bytes; dword checks that the size is exactly 4 before calling.
qint32 int32FromBytes(const QByteArray &bytes)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    return static_cast<qint32>(u);
}

// Byte offsets in CoverTextRecord: x and y take four bytes each, print and charset one byte each,
// and colour four. The font name is a length byte at 14 followed by its bytes, which run up to the
// size field at 45, so there is room for 30. Style is one byte at 49.
constexpr std::size_t kX = 0, kY = 4, kPrint = 8, kCharset = 9, kColour = 10, kFontName = 14,
                      kFontSize = 45, kStyle = 49;

} // namespace

// ---- records ------------------------------------------------------------

qint32 CoverTextRecord::x() const { return getInt32(bytes, kX); }
void CoverTextRecord::setX(qint32 value) { putInt32(bytes, kX, value); }
qint32 CoverTextRecord::y() const { return getInt32(bytes, kY); }
void CoverTextRecord::setY(qint32 value) { putInt32(bytes, kY, value); }
// Any non-zero byte reads as printed; setPrint stores only 1 or 0.
bool CoverTextRecord::print() const { return bytes[kPrint] != 0; }
void CoverTextRecord::setPrint(bool on) { bytes[kPrint] = on ? 1 : 0; }
std::uint8_t CoverTextRecord::charset() const { return bytes[kCharset]; }
void CoverTextRecord::setCharset(std::uint8_t value) { bytes[kCharset] = value; }
qint32 CoverTextRecord::colour() const { return getInt32(bytes, kColour); }
void CoverTextRecord::setColour(qint32 value) { putInt32(bytes, kColour, value); }
qint32 CoverTextRecord::fontSize() const { return getInt32(bytes, kFontSize); }
void CoverTextRecord::setFontSize(qint32 points) { putInt32(bytes, kFontSize, points); }
std::uint8_t CoverTextRecord::style() const { return bytes[kStyle]; }
void CoverTextRecord::setStyle(std::uint8_t bits) { bytes[kStyle] = bits; }

// The length byte says how many of the following bytes to decode as CP932. Bytes past that length
// are ignored, even if an earlier, longer name left them behind.
QString CoverTextRecord::fontName() const
{
    // A stored length byte can say anything; the field holds 30 bytes.
    const int length = std::min<int>(bytes[kFontName], kFontNameMax);
    return text::fromCp932(QByteArray(reinterpret_cast<const char *>(&bytes[kFontName + 1]), length));
}

// The name is converted to CP932 and cut to at most kFontNameMax bytes, and its length is stored
// ahead of it. Bytes past the new length keep their old contents, which fontName never reads.
void CoverTextRecord::setFontName(const QString &name)
{
    const QByteArray encoded = text::cutCp932Bytes(text::toCp932(name), kFontNameMax);
    bytes[kFontName] = static_cast<std::uint8_t>(encoded.size());
    std::memcpy(&bytes[kFontName + 1], encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

// The QR record holds three four-byte fields at offsets 0, 4 and 8: left, top and module size.
qint32 CoverQrRecord::left() const { return getInt32(bytes, 0); }
void CoverQrRecord::setLeft(qint32 value) { putInt32(bytes, 0, value); }
qint32 CoverQrRecord::top() const { return getInt32(bytes, 4); }
void CoverQrRecord::setTop(qint32 value) { putInt32(bytes, 4, value); }
qint32 CoverQrRecord::moduleSize() const { return getInt32(bytes, 8); }
void CoverQrRecord::setModuleSize(qint32 value) { putInt32(bytes, 8, value); }

namespace {

// SetDefaults builds its ten label records with this. The lbl records sit at x 144 and the label
// records at x 232, in pairs that share the same y values.
CoverTextRecord defaultTextRecord(qint32 x, qint32 y)
{
    CoverTextRecord r;  // bytes after the font name stay zero
    r.setX(x);
    r.setY(y);
    r.setPrint(true);
    r.setCharset(128);  // Shift-JIS
    r.setColour(static_cast<qint32>(0xFF000008u));  // the system's window text colour
    r.setFontName(QStringLiteral(u"ＭＳ Ｐゴシック"));
    r.setFontSize(9);
    r.setStyle(0);
    return r;
}

// ---- the table of values ------------------------------------------------

using Member = std::variant<bool TRegistory::*, qint32 TRegistory::*, QString TRegistory::*,
                            double TRegistory::*, CoverTextRecord TRegistory::*,
                            CoverQrRecord TRegistory::*>;

// The public description of one setting together with the member that holds it. std::visit on
// member picks the per-type overload.
struct Entry {
    SettingInfo info;
    Member member;
};

// The kind follows from T. The third field is 0 except for records, which carry T::kSize; any T
// other than the four plain types falls into the Record branch and must define kSize.
template <typename T> constexpr Entry entry(const char *name, T TRegistory::*member)
{
    if constexpr (std::is_same_v<T, bool>)
        return {{name, SettingKind::Boolean, 0}, member};
    else if constexpr (std::is_same_v<T, qint32>)
        return {{name, SettingKind::Integer, 0}, member};
    else if constexpr (std::is_same_v<T, QString>)
        return {{name, SettingKind::Text, 0}, member};
    else if constexpr (std::is_same_v<T, double>)
        return {{name, SettingKind::Real, 0}, member};
    else
        return {{name, SettingKind::Record, T::kSize}, member};
}

// The name is the member's name, so the two cannot drift apart.
#define VEXA_SETTING(member) entry(#member, &TRegistory::member)

// The order here is the order in which Load reads and Save writes, so the first failing value in
// this order is the one reported. settingsTable exposes the settings in the same order.
const Entry kEntries[] = {
    VEXA_SETTING(FolderClear),   VEXA_SETTING(L1Front),      VEXA_SETTING(L1Back),
    VEXA_SETTING(L2Front),       VEXA_SETTING(L2Back),       VEXA_SETTING(L3Front),
    VEXA_SETTING(L3Back),        VEXA_SETTING(L4Front),      VEXA_SETTING(L4Back),
    VEXA_SETTING(HPCode),        VEXA_SETTING(WriteInhibit), VEXA_SETTING(WriteDate),
    VEXA_SETTING(JpegType),      VEXA_SETTING(TiffType),     VEXA_SETTING(BitmapType),
    VEXA_SETTING(PngType),       VEXA_SETTING(DicomType),    VEXA_SETTING(DicomText),
    VEXA_SETTING(ScannerDir),    VEXA_SETTING(Target),       VEXA_SETTING(FileOpenDir),
    VEXA_SETTING(PdfPageWidth),  VEXA_SETTING(PdfPageHeight), VEXA_SETTING(Stretch),
    VEXA_SETTING(FirstPage),     VEXA_SETTING(Sequence),     VEXA_SETTING(IdNoGet),
    VEXA_SETTING(IdNoPosition),  VEXA_SETTING(ImSize),       VEXA_SETTING(PrintDensity),
    VEXA_SETTING(PanelDensity),  VEXA_SETTING(PageWidth),    VEXA_SETTING(PageHeight),
    VEXA_SETTING(Quality),       VEXA_SETTING(lblIdno),      VEXA_SETTING(lblName),
    VEXA_SETTING(lblSex),        VEXA_SETTING(lblBirth),     VEXA_SETTING(lblAddress),
    VEXA_SETTING(labelIdno),     VEXA_SETTING(labelName),    VEXA_SETTING(labelSex),
    VEXA_SETTING(labelBirth),    VEXA_SETTING(labelAddress), VEXA_SETTING(QRCodeImage),
    VEXA_SETTING(CsvFolder),     VEXA_SETTING(LogOutFolder), VEXA_SETTING(NoUseBase),
    VEXA_SETTING(UseLinuxPath),  VEXA_SETTING(NoIdNo),       VEXA_SETTING(KeyWordUse),
    VEXA_SETTING(UseKeyLabel1),  VEXA_SETTING(UseKeyLabel2), VEXA_SETTING(UseKeyLabel3),
    VEXA_SETTING(UseKeyLabel4),  VEXA_SETTING(UseKeyLabel5), VEXA_SETTING(UseKeyLabel6),
    VEXA_SETTING(UseKeyLabel7),  VEXA_SETTING(UseKeyLabel8), VEXA_SETTING(KeyLabel1),
    VEXA_SETTING(KeyLabel2),     VEXA_SETTING(KeyLabel3),    VEXA_SETTING(KeyLabel4),
    VEXA_SETTING(KeyLabel5),     VEXA_SETTING(KeyLabel6),    VEXA_SETTING(KeyLabel7),
    VEXA_SETTING(KeyLabel8),     VEXA_SETTING(VolNo),        VEXA_SETTING(ShowImage),
    VEXA_SETTING(ThumbStrech),   VEXA_SETTING(DBRegist),
};

#undef VEXA_SETTING

constexpr std::size_t kValueCount = std::size(kEntries);
// Adding or removing a setting means changing both the table and this count, or the build stops
// here.
static_assert(kValueCount == 71);

// A linear search with an exact, case-sensitive comparison, so "folderclear" finds nothing, unlike
// registry names, which ignore case. Returns nullptr for an unknown name.
const Entry *findEntry(const QString &name)
{
    for (const Entry &e : kEntries)
        if (name == QLatin1StringView(e.info.name))
            return &e;
    return nullptr;
}

// ---- reading one value by its kind's rule --------------------------------

std::optional<qint32> dword(const std::optional<RawValue> &raw)
{
    // Only a DWord value with exactly four bytes counts. An absent value, any other type or any
    // other size gives no value.
    if (!raw || raw->type != RegType::DWord || raw->data.size() != 4)
        return std::nullopt;
    return int32FromBytes(raw->data);
}

// A missing or mis-typed value returns false, which makes Load fail. Otherwise any non-zero number
// reads as true.
bool readKind(bool &member, const std::optional<RawValue> &raw)
{
    const auto v = dword(raw);
    if (v)
        member = *v != 0;
    return v.has_value();
}

// As with Boolean settings, an absent value makes the read fail, and the member is left unchanged.
bool readKind(qint32 &member, const std::optional<RawValue> &raw)
{
    const auto v = dword(raw);
    if (v)
        member = *v;
    return v.has_value();
}

// A Real is stored as eight Binary bytes holding the double's bit pattern, lowest byte first. Any
// other type or size fails, and so does an absent value.
bool readKind(double &member, const std::optional<RawValue> &raw)
{
    if (!raw || raw->type != RegType::Binary || raw->data.size() != 8)
        return false;
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= std::uint64_t(static_cast<std::uint8_t>(raw->data[i])) << (8 * i);
    member = std::bit_cast<double>(u);
    return true;
}

// An absent value or empty data clears the text and succeeds whatever the stored type is.
// Otherwise only String and ExpandString are accepted. The bytes are cut at the first NUL and
// decoded as CP932, so 41 42 00 reads as "AB".
bool readKind(QString &member, const std::optional<RawValue> &raw)
{
    if (!raw || raw->data.isEmpty()) {
        member.clear();
        return true;
    }
    if (raw->type != RegType::String && raw->type != RegType::ExpandString)
        return false;
    const qsizetype nul = raw->data.indexOf('\0');
    member = text::fromCp932(nul < 0 ? raw->data : raw->data.left(nul));
    return true;
}

// Data longer than the record fails before any copy. Shorter data overwrites only the leading
// bytes, and the rest keep their previous contents.
template <std::size_t N> bool copyIntoRecord(std::array<std::uint8_t, N> &bytes, const QByteArray &data)
{
    if (static_cast<std::size_t>(data.size()) > N)
        return false;
    std::memcpy(bytes.data(), data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

// Unlike the other kinds, a missing record is not an error: the member keeps its current bytes,
// which are the defaults on a fresh object. Text and DWord types are refused, and any other type
// is copied in if it fits.
template <std::size_t N> bool readRecord(std::array<std::uint8_t, N> &bytes, const std::optional<RawValue> &raw)
{
    if (!raw)
        return true;  // keeps what it holds
    if (raw->type == RegType::String || raw->type == RegType::ExpandString || raw->type == RegType::DWord)
        return false;
    return copyIntoRecord(bytes, raw->data);
}

bool readKind(CoverTextRecord &member, const std::optional<RawValue> &raw) { return readRecord(member.bytes, raw); }
bool readKind(CoverQrRecord &member, const std::optional<RawValue> &raw) { return readRecord(member.bytes, raw); }

// ---- writing one value with its kind ------------------------------------

RawValue rawOf(bool value) { return {RegType::DWord, int32Bytes(value ? 1 : 0)}; }
RawValue rawOf(qint32 value) { return {RegType::DWord, int32Bytes(value)}; }

// The mirror of the double readKind: the eight bytes of the bit pattern, lowest first, stored as
// Binary.
RawValue rawOf(double value)
{
    const auto u = std::bit_cast<std::uint64_t>(value);
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(u >> (8 * i));
    return {RegType::Binary, bytes};
}

// Stored with its terminating NUL, as the platform stores strings.
RawValue rawOf(const QString &value) { return {RegType::String, text::toCp932(value) + '\0'}; }

// Always writes all N bytes of the record, so a saved record reads back whole.
template <std::size_t N> RawValue rawOfBytes(const std::array<std::uint8_t, N> &bytes)
{
    return {RegType::Binary, QByteArray(reinterpret_cast<const char *>(bytes.data()), N)};
}

RawValue rawOf(const CoverTextRecord &value) { return rawOfBytes(value.bytes); }
RawValue rawOf(const CoverQrRecord &value) { return rawOfBytes(value.bytes); }

// ---- values as text -----------------------------------------------------

QString textOf(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
QString textOf(qint32 value) { return QString::number(value); }
// The shortest text that reads back as the same double, so 76.2 becomes "76.2" rather than a long
// expansion.
QString textOf(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }
QString textOf(const QString &value) { return value; }
// Every byte of the record as lowercase hex digits with no separators; assignHex accepts this form
// back.
QString textOf(const CoverTextRecord &value) { return QString::fromLatin1(rawOf(value).data.toHex()); }
QString textOf(const CoverQrRecord &value) { return QString::fromLatin1(rawOf(value).data.toHex()); }

// The member changes only when parseWholeNumber succeeds; a failed parse leaves it as it was and
// returns false.
bool assignText(bool &member, const QString &text)
{
    const auto v = text::parseWholeNumber(text);
    if (v)
        member = *v != 0;
    return v.has_value();
}

bool assignText(qint32 &member, const QString &text)
{
    const auto v = text::parseWholeNumber(text);
    if (v)
        member = *v;
    return v.has_value();
}

bool assignText(double &member, const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        member = v;
    return ok;
}

bool assignText(QString &member, const QString &text)
{
    member = text;
    return true;
}


// Pairs hex digits into bytes. Spaces, commas and tabs are allowed only between whole bytes. "0a
// 1b,ff" gives 0A 1B FF, which lands in the first three bytes of the record, while "0 a", an odd
// number of digits or any other character fails and leaves the record untouched. An empty text
// gives no bytes, succeeds and changes nothing.
template <std::size_t N> bool assignHex(std::array<std::uint8_t, N> &bytes, const QString &text)
{
    QByteArray data;
    int high = -1;  // first digit of a byte waiting for its second
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\t')) {
            if (high >= 0)
                return false;  // a separator inside a byte
            continue;
        }
        const int d = text::hexDigitValue(c);
        if (d < 0)
            return false;
        if (high < 0) {
            high = d;
        } else {
            data += static_cast<char>(high << 4 | d);
            high = -1;
        }
    }
    if (high >= 0)
        return false;
    return copyIntoRecord(bytes, data);
}

bool assignText(CoverTextRecord &member, const QString &text) { return assignHex(member.bytes, text); }
bool assignText(CoverQrRecord &member, const QString &text) { return assignHex(member.bytes, text); }

} // namespace

// ---- TRegistory ---------------------------------------------------------

TRegistory::TRegistory()
{
    // Every object starts from the same values that Load falls back to.
    SetDefaults();
}

namespace {

// These arrays map the 1-based level and label numbers to their members. at() throws
// std::out_of_range for a number outside 1 to the count, including 0.
const std::array<QString TRegistory::*, TRegistory::kFolderLevels> kLevelFronts = {
    &TRegistory::L1Front, &TRegistory::L2Front, &TRegistory::L3Front, &TRegistory::L4Front};
const std::array<QString TRegistory::*, TRegistory::kFolderLevels> kLevelBacks = {
    &TRegistory::L1Back, &TRegistory::L2Back, &TRegistory::L3Back, &TRegistory::L4Back};
const std::array<QString TRegistory::*, TRegistory::kKeyLabels> kKeyLabelTexts = {
    &TRegistory::KeyLabel1, &TRegistory::KeyLabel2, &TRegistory::KeyLabel3, &TRegistory::KeyLabel4,
    &TRegistory::KeyLabel5, &TRegistory::KeyLabel6, &TRegistory::KeyLabel7, &TRegistory::KeyLabel8};
const std::array<bool TRegistory::*, TRegistory::kKeyLabels> kKeyLabelUse = {
    &TRegistory::UseKeyLabel1, &TRegistory::UseKeyLabel2, &TRegistory::UseKeyLabel3, &TRegistory::UseKeyLabel4,
    &TRegistory::UseKeyLabel5, &TRegistory::UseKeyLabel6, &TRegistory::UseKeyLabel7, &TRegistory::UseKeyLabel8};

// level must be from 1 to kFolderLevels. The side chooses between the Front and Back array.
QString TRegistory::*levelMember(int level, LevelSide side)
{
    return (side == LevelSide::Front ? kLevelFronts : kLevelBacks).at(std::size_t(level - 1));
}

} // namespace

QString &TRegistory::folderLevelText(int level, LevelSide side) { return this->*levelMember(level, side); }

const QString &TRegistory::folderLevelText(int level, LevelSide side) const
{
    return this->*levelMember(level, side);
}

// Returns copies, indexed from 0 for level 1.
std::array<QString, TRegistory::kFolderLevels> TRegistory::folderLevelTexts(LevelSide side) const
{
    std::array<QString, kFolderLevels> texts;
    for (int level = 1; level <= kFolderLevels; ++level)
        texts[std::size_t(level - 1)] = folderLevelText(level, side);
    return texts;
}

// n runs from 1 to kKeyLabels; at() throws for anything else.
QString &TRegistory::keyLabel(int n) { return this->*kKeyLabelTexts.at(std::size_t(n - 1)); }
const QString &TRegistory::keyLabel(int n) const { return this->*kKeyLabelTexts.at(std::size_t(n - 1)); }
bool &TRegistory::useKeyLabel(int n) { return this->*kKeyLabelUse.at(std::size_t(n - 1)); }
bool TRegistory::useKeyLabel(int n) const { return this->*kKeyLabelUse.at(std::size_t(n - 1)); }

// Also used by Load to wipe partly read values, so every setting has to be assigned here rather
// than left as it was.
void TRegistory::SetDefaults()
{
    const QString home = QDir::homePath();  // stands for the drive root "C:\"

    FolderClear = true;
    L1Front.clear();
    L1Back.clear();
    L2Front.clear();
    L2Back.clear();
    L3Front.clear();
    L3Back.clear();
    L4Front.clear();
    L4Back.clear();
    HPCode.clear();
    WriteInhibit = true;
    WriteDate = true;
    JpegType = true;
    TiffType = true;
    BitmapType = true;
    PngType = true;
    DicomType = true;
    DicomText = true;
    ScannerDir = home;
    Target = home;
    FileOpenDir = home;
    PdfPageWidth = 700;
    PdfPageHeight = 1000;
    Stretch = false;
    FirstPage = false;
    Sequence = 0;
    IdNoGet = 0;
    IdNoPosition = 1;
    ImSize = 0;
    PrintDensity = 600.0;
    PanelDensity = 76.2;
    PageWidth = 610;
    PageHeight = 891;
    Quality = 80;
    lblIdno = defaultTextRecord(144, 72);
    lblName = defaultTextRecord(144, 104);
    lblSex = defaultTextRecord(144, 144);
    lblBirth = defaultTextRecord(144, 176);
    lblAddress = defaultTextRecord(144, 205);
    labelIdno = defaultTextRecord(232, 72);
    labelName = defaultTextRecord(232, 104);
    labelSex = defaultTextRecord(232, 144);
    labelBirth = defaultTextRecord(232, 176);
    labelAddress = defaultTextRecord(232, 205);
    // The record is zeroed first, so the bytes past the three fields are zero.
    QRCodeImage = CoverQrRecord{};
    QRCodeImage.setLeft(64);
    QRCodeImage.setTop(72);
    QRCodeImage.setModuleSize(2);
    CsvFolder = home;
    LogOutFolder = home;
    NoUseBase = false;
    UseLinuxPath = false;
    NoIdNo = false;
    KeyWordUse = false;
    UseKeyLabel1 = false;
    UseKeyLabel2 = false;
    UseKeyLabel3 = false;
    UseKeyLabel4 = false;
    UseKeyLabel5 = false;
    UseKeyLabel6 = false;
    UseKeyLabel7 = false;
    UseKeyLabel8 = false;
    KeyLabel1.clear();
    KeyLabel2.clear();
    KeyLabel3.clear();
    KeyLabel4.clear();
    KeyLabel5.clear();
    KeyLabel6.clear();
    KeyLabel7.clear();
    KeyLabel8.clear();
    // VolNo is text, so its default is the string "0", not a number.
    VolNo = QStringLiteral("0");
    ShowImage = 5;
    ThumbStrech = false;
    DBRegist = true;
}

// The returned status says why defaults were used; only ValueFailed carries a setting's name.
SettingsLoadResult TRegistory::Load(SettingsBackend &backend)
{
    using Status = SettingsLoadResult::Status;
    // A missing key is not treated as an error of any one value: every setting takes its default.
    if (!backend.keyExists()) {
        SetDefaults();
        return {Status::KeyMissing, {}};
    }
    if (!backend.openForReading()) {
        SetDefaults();
        return {Status::KeyNotOpened, {}};
    }
    // Setting names are never empty, so an empty failed means every value read.
    QString failed;
    for (const Entry &e : kEntries) {
        const QString name = QString::fromLatin1(e.info.name);
        const std::optional<RawValue> raw = backend.readValue(name);
        // readKind writes straight into the member, so values before a failing one have already
        // changed; SetDefaults below undoes them.
        const bool read = std::visit([&](auto member) { return readKind(this->*member, raw); }, e.member);
        if (!read) {
            failed = name;
            break;
        }
    }
    // The backend is closed whether or not a value failed, and the result of closing is not used
    // when reading.
    backend.close();
    if (!failed.isEmpty()) {
        // Also the values read before the failing one take their defaults.
        SetDefaults();
        return {Status::ValueFailed, failed};
    }
    return {Status::Loaded, {}};
}

SettingsSaveResult TRegistory::Save(SettingsBackend &backend)
{
    using Status = SettingsSaveResult::Status;
    // If the key cannot be opened, nothing is written and close is not called.
    if (!backend.openForWriting())
        return {Status::KeyNotOpened, {}};
    QString failed;
    for (const Entry &e : kEntries) {
        const QString name = QString::fromLatin1(e.info.name);
        // rawOf picks the stored type from the member's type: DWord for Boolean and Integer,
        // String for Text, and Binary for Real and records.
        const RawValue raw = std::visit([&](auto member) { return rawOf(this->*member); }, e.member);
        if (!backend.writeValue(name, raw)) {
            failed = name;
            break;
        }
    }
    // Closing keeps the values written before a failing one.
    const bool committed = backend.close();
    // A value failure is reported ahead of a commit failure, so when both happen CommitFailed is
    // not seen.
    if (!failed.isEmpty())
        return {Status::ValueFailed, failed};
    if (!committed)
        return {Status::CommitFailed, {}};
    return {Status::Saved, {}};
}

// ---- the table for other code -------------------------------------------

std::span<const SettingInfo> settingsTable()
{
    // Built once on the first call by copying each entry's info in table order. The returned span
    // refers to this static array and stays valid afterwards.
    static const std::array<SettingInfo, kValueCount> table = [] {
        std::array<SettingInfo, kValueCount> t{};
        for (std::size_t i = 0; i < kValueCount; ++i)
            t[i] = kEntries[i].info;
        return t;
    }();
    return table;
}

// A value outside the enum gives an empty string.
QString settingKindName(SettingKind kind)
{
    switch (kind) {
    case SettingKind::Boolean: return QStringLiteral("Boolean");
    case SettingKind::Integer: return QStringLiteral("Integer");
    case SettingKind::Text: return QStringLiteral("Text");
    case SettingKind::Real: return QStringLiteral("Real");
    case SettingKind::Record: return QStringLiteral("Record");
    }
    return {};
}

// Gives no value for an unknown name; otherwise the member's text form from textOf.
std::optional<QString> settingText(const TRegistory &settings, const QString &name)
{
    const Entry *e = findEntry(name);
    if (!e)
        return std::nullopt;
    return std::visit([&](auto member) { return textOf(settings.*member); }, e->member);
}

// False for an unknown name or for text that does not parse for the member's kind. On false the
// member keeps its old value, because each assignText checks the text before it stores anything.
bool setSettingText(TRegistory &settings, const QString &name, const QString &text)
{
    const Entry *e = findEntry(name);
    if (!e)
        return false;
    return std::visit([&](auto member) { return assignText(settings.*member, text); }, e->member);
}

} // namespace vexa
