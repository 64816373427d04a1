// write_version_rc OUT.rc FILE_NAME: writes the DLL's version resource from the version
// record's own texts (component/version_info.h), so that Windows' file properties show what
// the host's component list shows: the component's name, its version, and the about text's
// first line as the description. FILE_NAME is the DLL's file name.
#include <cstdio>
#include <string>
#include <utility>

#include "component/version_info.h"

namespace {

constexpr char kCopyrightLine[] =
    "Copyright (C) 2026 the Opalsong developers; GNU LGPL 2.1 or later";

// A string literal of the script: quotes doubled; the text is UTF-8 (the code page pragma).
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// "1.0.3" as the resource's four numbers, "1,0,3,0".
std::string VersionNumbers(const std::string& version) {
  std::string numbers = version;
  int parts = 1;
  for (char& c : numbers) {
    if (c == '.') {
      c = ',';
      ++parts;
    }
  }
  for (; parts < 4; ++parts) numbers += ",0";
  return numbers;
}

std::string Script(const std::string& file_name) {
  const std::string version = kComponentVersion;
  const std::string internal_name = file_name.substr(0, file_name.rfind('.'));
  std::string script =
      "// Written at build time from component/version_info.h by write_version_rc.\n"
      "#pragma code_page(65001)\n\n"
      "1 VERSIONINFO\n"
      "FILEVERSION " + VersionNumbers(version) + "\n"
      "PRODUCTVERSION " + VersionNumbers(version) + "\n"
      "FILEFLAGSMASK 0x3F\n"
      "FILEFLAGS 0\n"
      "FILEOS 0x40004\n"  // VOS_NT_WINDOWS32
      "FILETYPE 2\n"      // VFT_DLL
      "FILESUBTYPE 0\n"
      "BEGIN\n"
      "  BLOCK \"StringFileInfo\"\n"
      "  BEGIN\n"
      "    BLOCK \"040904B0\"\n"  // U.S. English, UTF-16 texts
      "    BEGIN\n";
  const std::pair<const char*, std::string> values[] = {
      {"FileDescription", kAboutTitle},
      {"FileVersion", version},
      {"InternalName", internal_name},
      {"LegalCopyright", kCopyrightLine},
      {"OriginalFilename", file_name},
      {"ProductName", kComponentName},
      {"ProductVersion", version},
  };
  for (const auto& [name, value] : values) {
    script += "      VALUE " + Quoted(name) + ", " + Quoted(value) + "\n";
  }
  script +=
      "    END\n"
      "  END\n"
      "  BLOCK \"VarFileInfo\"\n"
      "  BEGIN\n"
      "    VALUE \"Translation\", 0x409, 1200\n"
      "  END\n"
      "END\n";
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_version_rc OUT.rc FILE_NAME\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string script = Script(argv[2]);
  const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
