// The drawing loop allocates nothing: global operator new is counted while
// a few hundred segments (a phase wrap and a hot key among them) are drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "figure_fixture.h"

namespace {
bool countingArmed = false;
long countedAllocations = 0;

void* allocate(std::size_t size) {
  if (countingArmed) ++countedAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace figure_testing {
namespace {

class AllocationTest : public FigureFixture {
 protected:
  static void arm() {
    countedAllocations = 0;
    countingArmed = true;
  }
  static long disarm() {
    countingArmed = false;
    return countedAllocations;
  }
};

TEST_F(AllocationTest, CounterSeesAllocations) {
  arm();
  void* p = ::operator new(16);
  long counted = disarm();
  ::operator delete(p);
  EXPECT_EQ(counted, 1);
}

TEST_F(AllocationTest, SegmentsAllocateNothing) {
  // Ratio 0.5 from phase 0 wraps first at segment 721: the window below
  // holds 300 plain segments and a hot key.
  long counted = -1;
  scriptDialogue("0.5", "0", "2");
  script({Idle{10}, Action{[] { arm(); }}, Idle{150}, key('f'), Idle{150}, Action{[&] { counted = disarm(); }}});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(counted, 0);
  EXPECT_EQ(st().targetCycleSeconds, 0.1f);
  EXPECT_EQ(st().horizontalDegree, 312);
}

TEST_F(AllocationTest, PhaseWrapAllocatesNothing) {
  long counted = -1;
  scriptDialogue("1.5", "90", "2");
  script({Idle{10}, Action{[this] {
            arm();
            advanceClock(25);
          }},
          Idle{250}, Action{[&] { counted = disarm(); }}});
  ASSERT_TRUE(runProgram().scriptEnded);

  EXPECT_EQ(textAt(22, 16, 4), " 10 ");  // the wrap at segment 181 was inside
  EXPECT_EQ(counted, 0);
}

}  // namespace
}  // namespace figure_testing
