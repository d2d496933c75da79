// The 8042 keyboard controller: one output buffer on port 0x60, bytes from the keyboard
// waiting behind it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace pcsim {

class KeyboardController {
 public:
  // Bytes the keyboard sends, in order. Beyond what the keyboard can buffer they are
  // lost, as on the hardware when nobody reads the controller.
  void Send(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
      if (queue_.size() < kKeyboardBuffer) queue_.push_back(b);
  }
  uint8_t ReadData() {  // port 0x60
    full_ = false;
    return output_;
  }
  uint8_t ReadStatus() const { return full_ ? 0x1D : 0x1C; }  // port 0x64: bit 0 output full
  // Moves the next byte into the empty output buffer; true when one was loaded.
  bool LoadNext() {
    if (full_ || queue_.empty()) return false;
    output_ = queue_.front();
    queue_.pop_front();
    full_ = true;
    return true;
  }
  bool OutputFull() const { return full_; }
  size_t Waiting() const { return queue_.size(); }
  uint8_t PortB() const { return portB_; }
  void WritePortB(uint8_t value) { portB_ = value; }

 private:
  static constexpr size_t kKeyboardBuffer = 64;
  std::deque<uint8_t> queue_;
  uint8_t output_ = 0;
  bool full_ = false;
  uint8_t portB_ = 0x00;
};

}  // namespace pcsim
