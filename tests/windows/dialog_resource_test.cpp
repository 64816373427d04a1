// Dialog template 101 as the DLL holds it (RT_DIALOG 101, compiled by windres from the
// resource script written at build time), read back and compared field by field with the
// table that the Linux build uses.
#include <cctype>
#include <string>

#include "module_fixture.h"
#include "resources/dialog_101.h"
#include "winhost/wide_text.h"

namespace {

using DialogResource = LoadedModule;

// Reads a DLGTEMPLATEEX in order, as the dialog manager does.
class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* at) : at_(at) {}
  template <class T>
  T Next() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A name or an ordinal: 0xFFFF then a WORD, or a zero-terminated UTF-16 text.
  std::string NameOrOrdinal(WORD* ordinal) {
    *ordinal = 0;
    if (Peek() == 0xFFFF) {
      Next<WORD>();
      *ordinal = Next<WORD>();
      return std::string();
    }
    return Text();
  }
  std::string Text() {
    std::wstring text;
    for (WORD unit; (unit = Next<WORD>()) != 0;) text += static_cast<wchar_t>(unit);
    return Utf8FromWide(text);
  }
  void AlignToDword(const BYTE* start) {
    while ((at_ - start) % 4 != 0) ++at_;
  }

 private:
  WORD Peek() const {
    WORD value;
    std::memcpy(&value, at_, sizeof value);
    return value;
  }
  const BYTE* at_;
};

// The predefined classes that a resource names by ordinal.
std::string ClassName(WORD ordinal, std::string name) {
  switch (ordinal) {
    case 0x80: return "button";
    case 0x81: return "edit";
    case 0x82: return "static";
    case 0x83: return "listbox";
    case 0x85: return "combobox";
    default: break;
  }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

TEST_F(DialogResource, EqualsTheTableFieldByField) {
  HRSRC found = FindResourceW(module_.Handle(), MAKEINTRESOURCEW(kConfigDialogId),
                              reinterpret_cast<LPCWSTR>(RT_DIALOG));
  ASSERT_NE(found, nullptr);
  const auto* start = static_cast<const BYTE*>(LockResource(LoadResource(module_.Handle(), found)));
  ASSERT_NE(start, nullptr);
  TemplateReader read(start);
  const DialogTemplate& table = ConfigDialogTemplate;

  EXPECT_EQ(read.Next<WORD>(), 1);       // version
  EXPECT_EQ(read.Next<WORD>(), 0xFFFF);  // the extended form
  read.Next<DWORD>();                    // help id
  EXPECT_EQ(read.Next<DWORD>(), table.ex_style);
  EXPECT_EQ(read.Next<DWORD>(), table.style);
  const WORD count = read.Next<WORD>();
  EXPECT_EQ(count, table.item_count);
  EXPECT_EQ(read.Next<short>(), table.x);
  EXPECT_EQ(read.Next<short>(), table.y);
  EXPECT_EQ(read.Next<short>(), table.cx);
  EXPECT_EQ(read.Next<short>(), table.cy);
  WORD ordinal;
  EXPECT_EQ(read.NameOrOrdinal(&ordinal), "");  // no menu
  EXPECT_EQ(ordinal, 0);
  EXPECT_EQ(read.NameOrOrdinal(&ordinal), "");  // the default dialog class
  EXPECT_EQ(ordinal, 0);
  EXPECT_EQ(read.Text(), "");                   // no caption
  ASSERT_TRUE(table.style & DS_SETFONT);
  EXPECT_EQ(read.Next<WORD>(), table.point_size);
  EXPECT_EQ(read.Next<WORD>(), table.weight);
  EXPECT_EQ(read.Next<BYTE>(), table.italic);
  EXPECT_EQ(read.Next<BYTE>(), table.charset);
  EXPECT_EQ(read.Text(), table.font_name);

  for (size_t i = 0; i < table.item_count && i < count; ++i) {
    const DialogItemTemplate& item = table.items[i];
    SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + item.text + "\"");
    read.AlignToDword(start);
    read.Next<DWORD>();  // help id
    EXPECT_EQ(read.Next<DWORD>(), item.ex_style);
    EXPECT_EQ(read.Next<DWORD>(), item.style);
    EXPECT_EQ(read.Next<short>(), item.x);
    EXPECT_EQ(read.Next<short>(), item.y);
    EXPECT_EQ(read.Next<short>(), item.cx);
    EXPECT_EQ(read.Next<short>(), item.cy);
    EXPECT_EQ(read.Next<DWORD>(), item.id);
    const std::string name = read.NameOrOrdinal(&ordinal);
    EXPECT_EQ(ClassName(ordinal, name), item.window_class);
    EXPECT_EQ(read.NameOrOrdinal(&ordinal), item.text);
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(read.Next<WORD>(), 0);  // no creation data
  }
}

}  // namespace
