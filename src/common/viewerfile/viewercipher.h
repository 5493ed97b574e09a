#pragma once
// The cipher of ViewerFile.dat: Blowfish in 64-bit cipher feedback mode over
// the whole record, with the keystream position starting at 0.
//
// The key and initial vector are shared by the station, the viewer and
// vexatool. Each program takes them from the key file in its own program
// folder; without a key file it uses the built-in pair, so that programs
// installed without one still read each other's files.
#include <QByteArray>
#include <QString>

namespace vexa {

struct ViewerKey {
    QByteArray key; // 40 ASCII letters, every byte used
    QByteArray iv;  // 8 printable ASCII characters
};

inline constexpr int kViewerKeyLength = 40;
inline constexpr int kViewerIvLength = 8;
inline constexpr char kViewerKeyFileName[] = "ViewerFile.key";

ViewerKey builtInViewerKey();

// 40 ASCII letters and 8 printable ASCII characters without blanks.
bool isValidViewerKey(const ViewerKey &key);

// Encrypts or decrypts in one pass from byte 0. An invalid key gives an
// empty result.
QByteArray viewerEncrypt(const QByteArray &plain, const ViewerKey &key);
QByteArray viewerDecrypt(const QByteArray &cipher, const ViewerKey &key);

// The key file: lines "key=<40 letters>" and "iv=<8 characters>"; blank lines
// and lines starting with "#" are ignored.
struct ViewerKeySource {
    enum class Status {
        BuiltIn,    // no key file: the built-in pair
        FromFile,   // read from the key file
        Unreadable, // the key file exists but cannot be read
        Invalid,    // the key file does not hold a valid pair
    };
    Status status = Status::BuiltIn;
    ViewerKey key;  // valid with BuiltIn and FromFile
    QString path;   // the key file looked at
    QString problem; // with Invalid: what is wrong, in English
    bool ok() const { return status == Status::BuiltIn || status == Status::FromFile; }
};

// The pair from the key file in the folder, or the built-in pair when the
// folder has no key file.
ViewerKeySource loadViewerKey(const QString &folder);

// The pair from the given key file, which must exist.
ViewerKeySource loadViewerKeyFile(const QString &path);

// The operator's error text for a key file that cannot be used.
QString viewerKeyProblemText(const ViewerKeySource &source);

// The text of a key file holding the pair.
QByteArray viewerKeyFileText(const ViewerKey &key);

// A fresh random pair from the system's random source.
ViewerKey randomViewerKey();

} // namespace vexa
