#ifndef BLINK_RENDERER_CORE_LAYOUT_STYLE_READ_CACHE_H_
#define BLINK_RENDERER_CORE_LAYOUT_STYLE_READ_CACHE_H_

#include <cstdint>

namespace blink {

// What reads of elements' style properties answered (the engine's lookup
// walks the element's declarations, then its parent's for what inherits,
// up to the root: the same walk thousands of times per styling and
// layout), remembered while styles stay as they are: inside a Scope, and
// until Invalidate(). Every change of an element's declarations or of the
// tree inside a Scope must call Invalidate() (or, after a change of one
// element's declarations, LayoutBox::ForgetStyleReads()).
class StyleReadCache {
 public:
  // Reads are remembered while one lives (on this thread), unless a Pause
  // lives inside it.
  class Scope {
   public:
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();
  };
  // Styling that changes declarations all along (the sheets being applied)
  // reads afresh.
  class Pause {
   public:
    Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
    ~Pause();

   private:
    int saved_;
  };

  static bool active() { return depth_ > 0; }
  // Forgets every answer.
  static void Invalidate() { ++epoch_; }
  // Changes with every Invalidate(): what is built from styles under one
  // epoch holds while it lasts.
  static uint64_t epoch() { return epoch_; }
  // A number for an element that no other element of the thread gets.
  static uint64_t NewElementSerial() { return ++serials_; }

  // The answer remembered for `key` of the element `serial` (its value may
  // be null: none).
  static bool Find(uint64_t serial, uint32_t key, const char** value) {
    const Slot& slot = SlotFor(serial, key);
    if (slot.epoch != epoch_ || slot.serial != serial || slot.key != key)
      return false;
    *value = slot.value;
    return true;
  }
  static void Store(uint64_t serial, uint32_t key, const char* value) {
    Slot& slot = SlotFor(serial, key);
    slot = {serial, epoch_, key, value};
  }

 private:
  struct Slot {
    uint64_t serial;
    uint64_t epoch;
    uint32_t key;
    const char* value;
  };
  static constexpr uint32_t kSlotBits = 16;
  static Slot& SlotFor(uint64_t serial, uint32_t key) {
    const uint64_t h = (serial * 0x9E3779B97F4A7C15ull) ^
                       (static_cast<uint64_t>(key) * 0xC2B2AE3D27D4EB4Full);
    return Slots()[h >> (64 - kSlotBits)];
  }
  static Slot* Slots() { return slots_ ? slots_ : MakeSlots(); }
  static Slot* MakeSlots();

  static inline thread_local int depth_ = 0;
  // Slots start at epoch 0 and never match: the first epoch is 1.
  static inline thread_local uint64_t epoch_ = 1;
  static inline thread_local uint64_t serials_ = 0;
  static inline thread_local Slot* slots_ = nullptr;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_STYLE_READ_CACHE_H_
