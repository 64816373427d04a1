// The messages between the host and its worker processes: frames of a type byte, a 32-bit
// little-endian payload length and the payload, which is built of little-endian numbers and
// length-prefixed texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hostapp/host_objects/track_info_record.h"


class PayloadWriter {
 public:
  void PutU8(uint8_t value) { bytes_ += static_cast<char>(value); }
  void PutU32(uint32_t value);
  void PutI32(int32_t value) { PutU32(static_cast<uint32_t>(value)); }
  void PutF64(double value);
  void PutText(const std::string& text);
  void PutFields(const FieldList& fields);
  // The whole frame of type `type` around what was put.
  std::string Frame(uint8_t type) const;

 private:
  std::string bytes_;
};

// Reads a payload; every Get answers false once the payload is used up or malformed.
class PayloadReader {
 public:
  explicit PayloadReader(const std::string& payload) : bytes_(payload) {}
  bool GetU8(uint8_t* value);
  bool GetU32(uint32_t* value);
  bool GetI32(int32_t* value);
  bool GetF64(double* value);
  bool GetText(std::string* text);
  bool GetFields(FieldList* fields);

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Takes one whole frame off the front of `buffer`: true with its type and payload, false
// when the buffer does not yet hold a whole frame.
bool TakeFrame(std::string* buffer, uint8_t* type, std::string* payload);

// A frame's header: its type byte and its payload's length.
constexpr size_t kFrameHeaderBytes = 5;
// The payload length a frame's header gives.
uint32_t FramePayloadLength(const char* header);
