// Keys as text, for comparing lists of keys in test messages.
#pragma once

#include <string>
#include <vector>

#include "runtime/keyboard.h"

namespace test_support {

// "{character,scan}" for each key, one after the other.
inline std::string describeKeys(const std::vector<runtime::KeyCode>& keys) {
  std::string out;
  // Appended piece by piece: GCC 12 at -O3 warns falsely about "{" + string.
  for (const runtime::KeyCode& k : keys) {
    out += '{';
    out += std::to_string(k.character);
    out += ',';
    out += std::to_string(k.scan);
    out += '}';
  }
  return out;
}

}  // namespace test_support
