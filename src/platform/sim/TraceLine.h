#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pv::sim {

// One line of the protocol trace: a name followed by "key value" pairs. Byte
// lists are upper-case hex bytes separated by blanks, so a CDB reads as
// "cdb F5 41 50 49 58 F0 00 ...".
class TraceLine {
  public:
    explicit TraceLine(std::string_view name) : m_text(name) {}

    TraceLine& Add(std::string_view key, std::string_view value);
    TraceLine& Add(std::string_view key, long long value);
    TraceLine& Bytes(std::string_view key, const uint8_t* bytes, std::size_t count);

    const std::string& Text() const { return m_text; }

  private:
    std::string m_text;
};

std::string HexBytes(const uint8_t* bytes, std::size_t count);

}  // namespace pv::sim
