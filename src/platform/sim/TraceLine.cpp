/*
 * Builds one trace line by appending to a single string; the overloads for numbers and bytes turn
 * their value into text and end in the string_view Add.
 */
#include "platform/sim/TraceLine.h"

namespace pv::sim {

std::string HexBytes(const uint8_t* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Three characters a byte, two digits and a blank; the first byte gets no blank, so one
    // reserved character stays unused.
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

TraceLine& TraceLine::Add(std::string_view key, std::string_view value) {
    m_text += ' ';
    m_text += key;
    m_text += ' ';
    m_text += value;
    return *this;
}

TraceLine& TraceLine::Add(std::string_view key, long long value) {
    return Add(key, std::to_string(value));
}

TraceLine& TraceLine::Bytes(std::string_view key, const uint8_t* bytes, std::size_t count) {
    return Add(key, HexBytes(bytes, count));
}

}  // namespace pv::sim
