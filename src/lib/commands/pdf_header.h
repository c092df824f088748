#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace keyfold {

inline constexpr std::string_view invalid_pdf_message = "Invalid PDF";

// The one check the desktop makes of PDF bytes handed over by the interface: at least four
// bytes, starting with "%PDF". Nothing else of the document is examined, and there is no limit
// on its size.
inline bool has_pdf_header(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x25 && bytes[1] == 0x50 && bytes[2] == 0x44 && bytes[3] == 0x46;
}

}  // namespace keyfold
