// Identity of projects, caption lines and words: a random (version 4) UUID.
// It is written as upper-case canonical text of 36 characters and read in
// either case. Values compare and hash by their sixteen bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvana {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random version 4 UUID, from the system's random source.
    [[nodiscard]] static Uuid random();
    // Parses canonical 8-4-4-4-12 hexadecimal text in either case; nothing else.
    [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);
    // Canonical upper-case text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    [[nodiscard]] std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace orvana

template <>
struct std::hash<orvana::Uuid> {
    std::size_t operator()(const orvana::Uuid& id) const noexcept {
        std::size_t h = 0;
        for (auto b : id.bytes) h = h * 131 + b;
        return h;
    }
};
