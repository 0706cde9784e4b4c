// The page has no files to write pictures to.
#include <cstdio>

#include "cli/snapshot.h"

namespace cli {

int writeSnapshot(const CommandLine&) {
  std::fputs("lissajous: this build cannot write pictures\n", stderr);
  return refusedStatus;
}

}  // namespace cli
