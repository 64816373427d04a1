/*
 * Turns numbers, texts and field lists into payload bytes and back, independent of the machine's
 * byte order. The writer appends to one string that Frame prefixes with a header; the reader moves
 * a position through the payload, so Gets must follow the order of the Puts. TakeFrame cuts whole
 * frames off a growing buffer.
 */
#include "hostapp/scan/wire_format.h"

#include <cstring>

namespace {

uint32_t Le32(const char* at) {
  uint32_t value = 0;
  // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the higher bits.
  // Bytes 05 01 00 00 give 0x105, 261.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(at[i]);
  return value;
}

}  // namespace

void PayloadWriter::PutU32(uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(value >> (8 * i));
}

void PayloadWriter::PutF64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(static_cast<uint32_t>(bits));
  PutU32(static_cast<uint32_t>(bits >> 32));
}

void PayloadWriter::PutText(const std::string& text) {
  PutU32(static_cast<uint32_t>(text.size()));
  bytes_ += text;
}

void PayloadWriter::PutFields(const FieldList& fields) {
  PutU32(static_cast<uint32_t>(fields.size()));
  for (const auto& field : fields) {
    PutText(field.first);
    PutText(field.second);
  }
}

std::string PayloadWriter::Frame(uint8_t type) const {
  PayloadWriter header;
  header.PutU8(type);
  header.PutU32(static_cast<uint32_t>(bytes_.size()));
  return header.bytes_ + bytes_;
}

bool PayloadReader::GetU8(uint8_t* value) {
  // at_ never passes the size, so this unsigned subtraction cannot wrap.
  if (bytes_.size() - at_ < 1) return false;
  *value = static_cast<uint8_t>(bytes_[at_++]);
  return true;
}

bool PayloadReader::GetU32(uint32_t* value) {
  if (bytes_.size() - at_ < 4) return false;
  *value = Le32(bytes_.data() + at_);
  at_ += 4;
  return true;
}

bool PayloadReader::GetI32(int32_t* value) {
  uint32_t raw;
  if (!GetU32(&raw)) return false;
  *value = static_cast<int32_t>(raw);
  return true;
}

bool PayloadReader::GetF64(double* value) {
  uint32_t low, high;
  if (!GetU32(&low) || !GetU32(&high)) return false;
  uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

bool PayloadReader::GetText(std::string* text) {
  uint32_t size;
  // Compared with what remains, so a huge length cannot overflow a sum. On failure the four length
  // bytes may already be consumed.
  if (!GetU32(&size) || bytes_.size() - at_ < size) return false;
  text->assign(bytes_, at_, size);
  at_ += size;
  return true;
}

bool PayloadReader::GetFields(FieldList* fields) {
  uint32_t count;
  if (!GetU32(&count)) return false;
  fields->clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::string name, value;
    // A failure here leaves the fields read so far in the list.
    if (!GetText(&name) || !GetText(&value)) return false;
    fields->emplace_back(std::move(name), std::move(value));
  }
  return true;
}

bool TakeFrame(std::string* buffer, uint8_t* type, std::string* payload) {
  if (buffer->size() < kFrameHeaderBytes) return false;
  uint32_t size = Le32(buffer->data() + 1);
  // With a 3-byte payload the frame is 8 bytes: a 7-byte buffer has 2 after the header, so nothing
  // is changed and the caller can append more.
  if (buffer->size() - kFrameHeaderBytes < size) return false;
  *type = static_cast<uint8_t>((*buffer)[0]);
  payload->assign(*buffer, kFrameHeaderBytes, size);
  buffer->erase(0, kFrameHeaderBytes + size);
  return true;
}

uint32_t FramePayloadLength(const char* header) { return Le32(header + 1); }
