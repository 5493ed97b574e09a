#pragma once
// TCsvLine: checks one line of a cover-sheet patient list and cuts it into
// the five patient fields. Works on the line's bytes in the system code
// page; every length is a byte count.
//
//   TCsvLine line;
//   if (line.Parse(bytes) == 0) use(line.IdNo(), line.Name(), ...);
//   else show(line.Message());

#include <QByteArray>
#include <QString>

namespace vexa {

class TCsvLine {
public:
    // Field limits in bytes.
    static constexpr int kIdNoMax = 10;
    static constexpr int kNameMax = 99;
    static constexpr int kSexMax = 6;
    static constexpr int kBirthMax = 24;
    static constexpr int kAddressMax = 99;

    // Checks and cuts the line; returns the error code (0 when good). Stops at
    // the first error: the fields after the failing one keep the values of the
    // line parsed before.
    int Parse(const QByteArray &line);

    // The next field from the 1-based position; the position moves past the
    // comma that ended it (or to the end of the line). False when the field
    // cannot be read: it ends inside quotes or inside a double-byte character.
    static bool GetField(const QByteArray &line, int &position, QByteArray &field);

    // The fields as cut from the line, in the code page.
    const QByteArray &IdNoBytes() const { return idNo_; }
    const QByteArray &NameBytes() const { return name_; }
    const QByteArray &SexBytes() const { return sex_; }
    const QByteArray &BirthBytes() const { return birth_; }
    const QByteArray &AddressBytes() const { return address_; }
    // The same as texts. The patient number keeps its leading zeros.
    QString IdNo() const;
    QString Name() const;
    QString Sex() const;
    QString Birth() const;
    QString Address() const;

    int ErrorCode() const { return error_; }
    QString Message() const { return MessageOf(error_); }
    // The text of an error code; empty for 0 and unknown codes.
    static QString MessageOf(int code);

private:
    QByteArray idNo_;
    QByteArray name_;
    QByteArray sex_;
    QByteArray birth_;
    QByteArray address_;
    int error_ = 0;
};

// The patient number a text carries when it reads as a whole number from 1
// to 99999999; 0 otherwise.
int coverPatientNumber(const QString &text);

} // namespace vexa
