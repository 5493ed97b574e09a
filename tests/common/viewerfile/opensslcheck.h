#pragma once
// The independent checker of ViewerFile.dat's cipher: the openssl command's
// Blowfish in 64-bit cipher feedback (OpenSSL 3 keeps it in its legacy
// provider).
//
// openssl enc takes at most 16 key bytes for this cipher. A 40-letter key
// made of one 8-letter block repeated five times gives Blowfish the same key
// schedule as its first 16 bytes (the schedule reads the key cyclically over
// 72 bytes), so the tests use such a key with the programs and the first 16
// bytes with openssl.
#include "support/toolrun.h"
#include "viewerfile/viewercipher.h"

#include <QString>
#include <QStringList>

namespace vexa::test {

inline ViewerKey repeatedBlockKey()
{
    return {QByteArrayLiteral("TestKeyBTestKeyBTestKeyBTestKeyBTestKeyB"), QByteArrayLiteral("iv#4Tst8")};
}

// openssl enc over the input; assert the run with succeeded(run).
inline ToolRun opensslBfCfb(const QByteArray &input, const ViewerKey &key, bool decrypt)
{
    QStringList args = {QStringLiteral("enc")};
    if (decrypt)
        args << QStringLiteral("-d");
    args << QStringLiteral("-bf-cfb") << QStringLiteral("-K") << QString::fromLatin1(key.key.left(16).toHex())
         << QStringLiteral("-iv") << QString::fromLatin1(key.iv.toHex()) << QStringLiteral("-provider")
         << QStringLiteral("legacy") << QStringLiteral("-provider") << QStringLiteral("default");
    ToolOptions options;
    options.input = input;
    return runTool(QStringLiteral("openssl"), args, options);
}

} // namespace vexa::test
