// Runs a stretch of a test under a locale other than "C", for code whose answers must not
// follow the locale (the C library's case mapping and number forms do).
#pragma once

#include <clocale>
#include <string>

class ScopedOtherLocale {
 public:
  ScopedOtherLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    // German writes "18,2"; "German_Germany.1252" is its name in the Windows C runtime.
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "C.UTF-8", "C.utf8"}) {
      if (std::setlocale(LC_ALL, name)) {
        chosen_ = name;
        break;
      }
    }
  }
  ~ScopedOtherLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ScopedOtherLocale(const ScopedOtherLocale&) = delete;
  ScopedOtherLocale& operator=(const ScopedOtherLocale&) = delete;

  // The locale in force, or null when no other locale is installed.
  const char* Chosen() const { return chosen_; }

 private:
  std::string previous_;
  const char* chosen_ = nullptr;
};
