// Runs a stretch of a test under a locale other than "C", for code whose answers must not
// follow the locale (the C library's case mapping and number forms do).
#pragma once

#include <clocale>
#include <initializer_list>
#include <string>

class ScopedOtherLocale {
 public:
  // The first of `preferred` that is installed, else German, which writes "18,2"
  // ("German_Germany.1252" is its name in the Windows C runtime), else C.UTF-8. On Linux ctest
  // makes de_DE.UTF-8 and tr_TR.UTF-8 for the tests (in the folder of $LOCPATH).
  explicit ScopedOtherLocale(std::initializer_list<const char*> preferred = {})
      : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const std::initializer_list<const char*>& names :
         {preferred, {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "C.UTF-8", "C.utf8"}}) {
      for (const char* name : names) {
        if (!chosen_ && std::setlocale(LC_ALL, name)) chosen_ = name;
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
