// write_dialog_rc OUT.rc: writes dialog template 101 from its table (resources/dialog_101.cpp)
// as a resource script, so that the Windows module's real resource and the Linux build's
// data come from one description. Numbers are written as numbers: the script needs no
// header, and every style bit is exactly the table's.
#include <cstdio>
#include <string>

#include "resources/dialog_101.h"

namespace {

// A string literal of the script: quotes doubled; the text is UTF-8 (the code page pragma).
std::string Quoted(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c; ++c) {
    quoted += *c;
    if (*c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string Script(WORD id, const DialogTemplate& dialog) {
  char line[512];
  std::string script =
      "// Written at build time from resources/dialog_101.cpp by write_dialog_rc.\n"
      "#pragma code_page(65001)\n\n";
  std::snprintf(line, sizeof line, "%u DIALOGEX %d, %d, %d, %d\nSTYLE 0x%08lX\nEXSTYLE 0x%08lX\n",
                id, dialog.x, dialog.y, dialog.cx, dialog.cy,
                static_cast<unsigned long>(dialog.style), static_cast<unsigned long>(dialog.ex_style));
  script += line;
  std::snprintf(line, sizeof line, "FONT %u, %s, %u, %u, %u\nBEGIN\n", dialog.point_size,
                Quoted(dialog.font_name).c_str(), dialog.weight, dialog.italic, dialog.charset);
  script += line;
  for (size_t i = 0; i < dialog.item_count; ++i) {
    const DialogItemTemplate& item = dialog.items[i];
    std::snprintf(line, sizeof line, "  CONTROL %s, %u, %s, 0x%08lX, %d, %d, %d, %d, 0x%08lX\n",
                  Quoted(item.text).c_str(), item.id, Quoted(item.window_class).c_str(),
                  static_cast<unsigned long>(item.style), item.x, item.y, item.cx, item.cy,
                  static_cast<unsigned long>(item.ex_style));
    script += line;
  }
  return script + "END\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_dialog_rc OUT.rc\n");
    return 2;
  }
  const std::string script = Script(kConfigDialogId, ConfigDialogTemplate);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "write_dialog_rc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
