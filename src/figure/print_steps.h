// The empty print items with which the dialogue lays out its text.
#pragma once

#include "console/console.h"

namespace figure {

// An empty item that ends the line.
inline void blankLine() { console::printString("", console::PrintSeparator::EndOfLine); }
// An empty item with a comma moves to the next print zone (column 15).
inline void zoneStep() { console::printString("", console::PrintSeparator::Comma); }

}  // namespace figure
