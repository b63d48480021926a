// Answers conversion requests on standard input, one a line, for an independent check of the
// number conversions:
//   "P <text>"   ParseRealText(text): "<bits> <error position>", or "overflow"
//   "R <bits>"   RealText(value, ".")
// where <bits> is the 80-bit extended value as 20 hexadecimal digits, sign and exponent first,
// then the 64-bit significand.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "support/failure.h"
#include "support/number_text.h"

namespace {

using zelmora::Real;

std::string Bits(Real value) {
  unsigned char bytes[sizeof(Real)] = {};
  std::memcpy(bytes, &value, 10);
  uint64_t significand = 0;
  std::memcpy(&significand, bytes, 8);
  const unsigned sign_exponent = bytes[8] | (bytes[9] << 8);
  char text[32];
  std::snprintf(text, sizeof text, "%04X%016" PRIX64, sign_exponent, significand);
  return text;
}

Real FromBits(const std::string& bits) {
  const auto sign_exponent = static_cast<uint16_t>(std::stoul(bits.substr(0, 4), nullptr, 16));
  const uint64_t significand = std::stoull(bits.substr(4, 16), nullptr, 16);
  unsigned char bytes[sizeof(Real)] = {};
  std::memcpy(bytes, &significand, 8);
  bytes[8] = static_cast<unsigned char>(sign_exponent & 0xFF);
  bytes[9] = static_cast<unsigned char>(sign_exponent >> 8);
  Real value;
  std::memcpy(&value, bytes, sizeof(Real));
  return value;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.size() < 2) return 2;
    const std::string argument = line.substr(2);
    if (line[0] == 'P') {
      try {
        const auto parsed = zelmora::ParseRealText(argument);
        std::cout << Bits(parsed.value) << ' ' << parsed.error_position << '\n';
      } catch (const zelmora::Failure&) {
        std::cout << "overflow\n";
      }
    } else if (line[0] == 'R') {
      std::cout << zelmora::RealText(FromBits(argument), ".") << '\n';
    } else {
      return 2;
    }
  }
  return 0;
}
