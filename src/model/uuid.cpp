/*
 * Makes, reads and writes sixteen-byte identifiers. All three share one byte order: the first two
 * hexadecimal digits are the high and low halves of bytes[0], so parsing what text() wrote gives
 * back an equal value.
 */
#include "model/uuid.h"

#include <random>

namespace orvana {

Uuid Uuid::random() {
    // std::random_device reads the kernel's random source on Linux; one
    // generator per thread keeps this cheap for words made in bulk.
    thread_local std::mt19937_64 gen{[] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }()};
    Uuid id;
    for (int i = 0; i < 16; i += 8) {
        auto v = gen();
        for (int k = 0; k < 8; ++k) id.bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    // Both masks must follow the loop, which fills all 128 bits; they fix six of them and leave
    // 122 random.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    int nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return std::nullopt;
        // The length and hyphen checks leave at most 32 digits, so the index stays within 0 to 15.
        // The first digit of a pair overwrites the byte and the second is or-ed in: "E6" gives
        // 0xE0, then 0xE6.
        auto& b = id.bytes[static_cast<std::size_t>(nibble / 2)];
        b = static_cast<std::uint8_t>(nibble % 2 == 0 ? v << 4 : b | v);
        ++nibble;
    }
    return id;
}

std::string Uuid::text() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(hex[bytes[i] >> 4]);
        s.push_back(hex[bytes[i] & 0xF]);
    }
    return s;
}

}  // namespace orvana
