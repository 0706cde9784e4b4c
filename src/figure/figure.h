// The figure program: the road of one run, the dialogue, the degree sine
// table, the colour-period search, the palette, the drawing loop and the
// speed control.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "figure/presets.h"
#include "runtime/numbers.h"

namespace figure {

struct FigureSettings {
  runtime::Single frequencyRatio = 0;
  runtime::Single initialPhase = 0;
  std::int16_t colorCyclePeriod = 0;
};

// The program's static state, all zero at start.
struct FigureState {
  FigureSettings settings;
  double verticalPhase = 0;
  double closureFraction = 0;  // the colour-period search
  std::array<runtime::Single, 361> sineTable{};
  runtime::Single degreesToRadians = 0;
  std::string choiceKey;
  // Drawing loop.
  std::int16_t drawColor = 0;
  std::int16_t cycleIndex = 0;
  std::int16_t horizontalDegree = 0;
  // The sine table in the figure's picture: the column of each sine as the
  // horizontal one, the row as the vertical; mapped at the start and again
  // whenever graphics::mappingChanges() moves on from sinesMappedAt.
  std::array<std::int16_t, 361> sineColumns{}, sineRows{};
  std::uint32_t sinesMappedAt = 0;
  std::string hotKey;
  // Speed control.
  runtime::Single targetCycleSeconds = 0;
  bool delaying = false;  // targetCycleSeconds > 0, set with it: tested every segment
  runtime::Single delayFactor = 0;
  runtime::Single lastWrapSeconds = 0;
  runtime::Single cycleSeconds = 0;
  std::int32_t delayCount = 0;
  // Turns counted by all waits so far; lets tests see the waits without
  // timing them.
  std::int64_t delayTurnsTotal = 0;
  // Where the waits so far end on the monotonic clock (nanoseconds): each
  // wait carries on from there, so that the turns add up without drift.
  std::int64_t delayDeadline = 0;
  bool noneShown = false;  // row 22 shows " (none)" from column 16
  // A key cut this cycle's waits short or changed the speed: its time says
  // nothing about the factor, and the next wrap keeps the factor.
  bool cycleUnmeasured = false;
  // Palette: the attributes that receive triples 0..18, loaded by setUpPalette.
  std::array<std::int16_t, 19> colorOrder{};
  // Answers given before the run.
  PresetAnswers presets;
  // A drawing that ends by itself (drawing_limit.h): the horizontal cycles
  // still to draw (0: not counted) and the moment to stop (0: none).
  bool limited = false;
  std::int32_t cyclesLeft = 0;
  std::int64_t stopAt = 0;
};

// A plain global, so that the drawing loop's speed control reaches it
// without a call.
extern FigureState theFigureState;
inline FigureState& figureState() { return theFigureState; }

[[noreturn]] void runFigureProgram();
void showTitleScreen();
void buildSineTable();
void askFigureSettings();
void chooseColorCyclePeriod();
void searchColorCyclePeriod();
// The search's two halves: false when it gave up after 100 cycles; then the
// period is asked for.
bool findColorCyclePeriod();
void askForFallbackPeriod();
// The road with preset answers: true (and the period set) when every answer
// was given and none has to be asked; the text window and the period of a
// partly preset dialogue.
bool presetAnswersStartAtOnce();
bool takePresetPeriod();
// A ratio or phase entry, or its preset answer shown in its place.
void inputOrPreset(runtime::Single& target, const std::optional<runtime::Single>& preset);
[[noreturn]] void waitForStart();

struct PaletteTriple {
  std::uint8_t red, green, blue;
};
extern const std::array<std::int16_t, 19> colorOrderOffsets;  // indices 15..33 as offsets from 15
extern const std::array<PaletteTriple, 19> paletteTriples;
std::int16_t colorOrder(int index);  // 15..33, valid after setUpPalette
void setUpPalette();

[[noreturn]] void drawFigures();
// After each horizontal cycle of a limited drawing, and before its waits:
// leaves the drawing (to drawFigureUntil) once the limit is reached.
void stopDrawingWhenDue(FigureState& st, bool cycleEnded);
// Before a limited drawing's wait: stops it when due, else the moment the
// wait ends, which is no later than the drawing's own end.
std::int64_t limitedWakeTime(FigureState& st, std::int64_t deadline);

// A turn of the wait is a slice of time, slept rather than counted: 1 us
// keeps the wait of a segment at S and ratio 360 (4 s, 4000000 turns)
// within the seven digits that the factor's row shows as a whole number
// and far inside the 32-bit count, and the floor of one turn far below
// what a segment costs to draw.
inline constexpr std::int64_t delayTurnNanoseconds = 1000;
// Waits shorter than this add up until they are worth a sleep: a sleep
// costs a few microseconds and wakes up to 50 us late.
inline constexpr std::int64_t shortestSleepNanoseconds = 1'000'000;
// A drawing behind its waits by up to this much (a late wake-up on a busy
// machine) makes it up in the following waits; anything beyond is
// forgotten, so that a stall is never followed by a race.
inline constexpr std::int64_t largestLagNanoseconds = 10'000'000;

// U, F, M, S and E after upper-casing: the keys that a wait gives way to.
inline bool isHotKey(const std::string& key) {
  return key.size() == 1 && std::string_view("UFMSE").find(key[0]) != std::string_view::npos;
}

void recalibrateDelay();
// Both run after every segment: what they do when there is nothing to do
// (speed U, no key) is inline.
void waitDelayTurns();                // the wait of delaySegment
void applyHotKeyCharacter(char key);  // applyHotKey for a one-character text
inline void delaySegment() {
  if (figureState().delaying) waitDelayTurns();
}
inline void applyHotKey(const std::string& hotKey) {
  // Every hot key is one character.
  if (hotKey.size() == 1) applyHotKeyCharacter(hotKey[0]);
}

// The credit line under the title (23 characters, two leading blanks).
extern const std::string_view creditLine;

}  // namespace figure
