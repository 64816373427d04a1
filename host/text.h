// Texts exchanged with the host: zero-terminated UTF-8. A maximum length of -1 means the
// whole text; otherwise at most that many bytes are taken, stopping earlier at a zero byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

// A growable text, passed to any operation that hands a text out: the host passes its own to
// the component's services, and the component passes its own (TextBuffer) to the host's file
// systems and utf8api. Its operations are called by the callee it was handed to, on the
// thread of that call and only during it. The receiver owns its bytes; a text passed in is
// only borrowed (it may be the receiver's own text, or a part of it).
class TextReceiver {
 public:
  // The text, zero-terminated; valid until the next change.
  virtual const char* Get() const = 0;
  // Appends at most `max_length` bytes of `text` (all of it for -1), stopping at its zero.
  virtual void Append(const char* text, int32_t max_length = -1) = 0;
  // Replaces the text in the same way; a null `text` empties it.
  virtual void Set(const char* text, int32_t max_length = -1) = 0;
  // Cuts the text to `length` bytes when it is longer.
  virtual void Truncate(uint32_t length) = 0;
  // The text's length in bytes.
  virtual uint32_t Length() const = 0;

 protected:
  ~TextReceiver() = default;
};

// A TextReceiver over std::string, used by the component for its own texts and by hosts.
class TextBuffer final : public TextReceiver {
 public:
  TextBuffer() = default;
  explicit TextBuffer(const char* text) { Set(text); }

  const char* Get() const override { return text_.c_str(); }
  void Append(const char* text, int32_t max_length = -1) override {
    if (text) text_.append(text, Span(text, max_length));
  }
  // `text` may point into this buffer's own text (its start or anywhere inside it): the new
  // text is then built apart and swapped in, since copying within one buffer would read
  // bytes it has already overwritten.
  void Set(const char* text, int32_t max_length = -1) override {
    if (!text) {
      text_.clear();
      return;
    }
    const size_t span = Span(text, max_length);
    if (IsOwnText(text)) {
      std::string next(text, span);
      text_.swap(next);
      return;
    }
    text_.assign(text, span);
  }
  void Truncate(uint32_t length) override {
    if (length < text_.size()) text_.resize(length);
  }
  uint32_t Length() const override { return static_cast<uint32_t>(text_.size()); }

  bool Empty() const { return text_.empty(); }
  const std::string& Str() const { return text_; }

 private:
  static size_t Span(const char* text, int32_t max_length) {
    if (max_length < 0) return std::strlen(text);
    const void* zero = std::memchr(text, 0, static_cast<size_t>(max_length));
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                : static_cast<size_t>(max_length);
  }
  bool IsOwnText(const char* text) const {
    const std::less_equal<const char*> at_or_before;
    return at_or_before(text_.data(), text) && at_or_before(text, text_.data() + text_.size());
  }
  std::string text_;
};
