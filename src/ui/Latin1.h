#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace circuiteer::ui {

// The program's texts are single bytes; on screen byte n is the character U+00nn, so every
// byte survives a round trip. A typed character outside Latin-1 is stored as '?'.
inline QString ToQ(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQ(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace circuiteer::ui
