#pragma once
// The shared library's entry points: the scrambled form of stored passwords and the grid export.

#include <QByteArray>
#include <QString>
#include <stdexcept>

#if defined(PELMARO_BUILD)
#define PELMARO_API __attribute__((visibility("default")))
#else
#define PELMARO_API
#endif

namespace pelmaro {

// Thrown by decrypt when a group holds characters that are not hexadecimal digits.
class PELMARO_API ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The built-in 9-byte key table; the program may replace it through its settings.
PELMARO_API QByteArray defaultXorKey();

// Scrambles the GBK bytes of text: three upper-case hex digits per byte, each byte XORed with
// key[i mod key.size()]. An empty key falls back to the built-in one.
PELMARO_API QString encrypt(const QString &text, const QByteArray &key = QByteArray());
// Reverses encrypt; characters after the last whole group of three are ignored.
PELMARO_API QString decrypt(const QString &text, const QByteArray &key = QByteArray());

// GBK conversion shared by the scrambling and the text exports.
PELMARO_API QByteArray toGbk(const QString &text);
PELMARO_API QString fromGbk(const QByteArray &bytes);

} // namespace pelmaro
