/*
 * Encodes each message as a frame and decodes it from a payload whose header is already removed.
 * Each Decode reads in the order its Encode wrote, and stops at the first field that fails, so a
 * struct may be partly overwritten when it answers false. The frame type is not checked here; the
 * caller compares it with kType before choosing a Decode.
 */
#include "hostapp/scan/worker_protocol.h"

#include "hostapp/scan/wire_format.h"

namespace {

void PutNumbers(PayloadWriter* out, const std::vector<int32_t>& numbers) {
  out->PutU32(static_cast<uint32_t>(numbers.size()));
  for (int32_t number : numbers) out->PutI32(number);
}

// Bounded by the payload: a count larger than what follows fails at the first missing one.
bool GetNumbers(PayloadReader* in, std::vector<int32_t>* numbers) {
  uint32_t count = 0;
  if (!in->GetU32(&count)) return false;
  numbers->clear();
  // Nothing is reserved from the count, so memory grows only with numbers really present in the
  // payload.
  for (uint32_t i = 0; i < count; ++i) {
    int32_t number = 0;
    if (!in->GetI32(&number)) return false;
    numbers->push_back(number);
  }
  return true;
}

void PutTexts(PayloadWriter* out, const std::vector<std::string>& texts) {
  out->PutU32(static_cast<uint32_t>(texts.size()));
  for (const std::string& text : texts) out->PutText(text);
}

bool GetTexts(PayloadReader* in, std::vector<std::string>* texts) {
  uint32_t count = 0;
  if (!in->GetU32(&count)) return false;
  texts->clear();
  // Even an empty text takes four bytes for its length, so a count too large runs out of payload
  // and ends the loop.
  for (uint32_t i = 0; i < count; ++i) {
    std::string text;
    if (!in->GetText(&text)) return false;
    texts->push_back(std::move(text));
  }
  return true;
}

}  // namespace

std::string SettingsFrame::Encode() const {
  PayloadWriter out;
  out.PutText(stream);
  return out.Frame(kType);
}

bool SettingsFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  return in.GetText(&stream);
}

std::string SandboxFrame::Encode() const {
  PayloadWriter out;
  // Both lists have the same form on the wire: swapping them on one side only would still decode,
  // with folders and files exchanged.
  PutTexts(&out, policy.read_folders);
  PutTexts(&out, policy.read_files);
  out.PutText(policy.staging);
  return out.Frame(kType);
}

bool SandboxFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  return GetTexts(&in, &policy.read_folders) && GetTexts(&in, &policy.read_files) &&
         in.GetText(&policy.staging);
}

std::string JobFrame::Encode() const {
  PayloadWriter out;
  out.PutU32(id);
  out.PutU8(static_cast<uint8_t>(kind));
  out.PutText(path);
  // An empty list is written as a bare count of 0. A 5-byte path with two numbers makes a payload
  // of 4 + 1 + 9 + 12 = 26 bytes.
  PutNumbers(&out, numbers);
  return out.Frame(kType);
}

bool JobFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  uint8_t kind_byte = 0;
  if (!in.GetU32(&id) || !in.GetU8(&kind_byte) || !in.GetText(&path) || !GetNumbers(&in, &numbers))
    return false;
  // The byte is checked before the cast, so kind never holds a value outside the enum; on refusal
  // it keeps its former value while the other fields are already replaced.
  if (kind_byte != static_cast<uint8_t>(WorkKind::kEntries) &&
      kind_byte != static_cast<uint8_t>(WorkKind::kTrackInfo))
    return false;
  kind = static_cast<WorkKind>(kind_byte);
  return true;
}

std::string NumbersFrame::Encode() const {
  PayloadWriter out;
  out.PutU32(id);
  PutNumbers(&out, numbers);
  return out.Frame(kType);
}

bool NumbersFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  return in.GetU32(&id) && GetNumbers(&in, &numbers);
}

std::string BeginFrame::Encode() const {
  PayloadWriter out;
  out.PutU32(id);
  out.PutI32(number);
  return out.Frame(kType);
}

bool BeginFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  return in.GetU32(&id) && in.GetI32(&number);
}

std::string EntryFrame::Encode() const {
  PayloadWriter out;
  out.PutU32(id);
  out.PutI32(entry.number);
  out.PutText(entry.problem);
  out.PutF64(entry.length);
  out.PutFields(entry.meta);
  out.PutFields(entry.info);
  return out.Frame(kType);
}

bool EntryFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  // The shortest payload accepted has 28 bytes: id, number, an empty problem, the 8-byte length
  // and two empty field lists.
  return in.GetU32(&id) && in.GetI32(&entry.number) && in.GetText(&entry.problem) &&
         in.GetF64(&entry.length) && in.GetFields(&entry.meta) && in.GetFields(&entry.info);
}

std::string DoneFrame::Encode() const {
  PayloadWriter out;
  out.PutU32(id);
  return out.Frame(kType);
}

bool DoneFrame::Decode(const std::string& payload) {
  PayloadReader in(payload);
  return in.GetU32(&id);
}

// Relies on the id being the first field put by the numbers, begin, entry and done frames.
// Settings and sandbox payloads start with a length or a count instead, which this would return as
// an id.
bool FrameJobId(const std::string& payload, uint32_t* id) {
  PayloadReader in(payload);
  return in.GetU32(id);
}
